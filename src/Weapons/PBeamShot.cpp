/*
 * Moves a beam's head and tail along a fixed direction and keeps its four-vertex, camera-facing
 * strip in step. Init reads the parameters and lays out the strip's texture coordinates and two
 * triangles, and Launch resets the flight state. Each Update either casts a ray over this step's
 * travel and then calls Hit or Fly, or, once the beam is fading, calls Fade. All three move the
 * positions and distances and then call RebuildStrip to rewrite the corners. Both a hit and
 * passing RANGE start the fade and fire the impact weapon at the head.
 */
#include "Weapons/PBeamShot.h"

#include "Core/GameObject/PRayQuery.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PMaterial.h"
#include "Render/PRenderObject.h"

namespace {

// This is the direction given to the impact weapon when the beam runs out of range without
// hitting.
const D3DXVECTOR3 UP(0.0f, 0.0f, 1.0f);

}  // namespace

bool CPBeamShot::Init(const CPShotParameters& parameters) {
    m_isPlayerShot = IsPlayerSide(Parameter(parameters, 0));
    m_speed = FloatParameter(parameters, 1);
    m_damage = FloatParameter(parameters, 2);
    m_halfWidth = FloatParameter(parameters, 3);
    const std::string& texture = Parameter(parameters, 4);
    const std::string& effect = Parameter(parameters, 5);
    const int layerKey = IntParameter(parameters, 6);
    m_impactWeapon = Parameter(parameters, 7);
    if (m_kind.hasImpulse)
        m_impulse = FloatParameter(parameters, 8);

    if (CPRenderObject* strip = GetVisual()) {
        strip->SetMaterial(GetMaterial(layerKey, effect, {texture}));
        // Vertices 0 and 3 are the tail and 1 and 2 the head (see RebuildStrip), so u runs from 0
        // at the tail to 1 at the head.
        const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        strip->GetVertices().clear();
        for (const auto& uv : corners) {
            CPVertex vertex;
            vertex.diffuse = 0xffffffff;
            vertex.u = uv[0];
            vertex.v = uv[1];
            strip->GetVertices().push_back(vertex);
        }
        // Both vertex arrays get four vertices, which RebuildStrip and SetHeadU need before they
        // write anything.
        strip->GetWorldVertices() = strip->GetVertices();
        strip->GetIndices() = {0, 1, 2, 0, 2, 3};
    }
    return CPShot::Init(parameters);
}

// Copies the parameters only: Launch resets the flight state, and m_kind comes from the
// constructor.
void CPBeamShot::CopyBeamFrom(const CPBeamShot& source) {
    m_isPlayerShot = source.m_isPlayerShot;
    m_speed = source.m_speed;
    m_damage = source.m_damage;
    m_halfWidth = source.m_halfWidth;
    m_impactWeapon = source.m_impactWeapon;
    m_impulse = source.m_impulse;
}

void CPBeamShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                        CPRef<CPGameObject> owner, void* target) {
    CPShot::Launch(position, direction, value, std::move(owner), target);
    m_headDistance = 0.0f;
    m_tailDistance = 0.0f;
    m_referenceLength = 0.0f;
    m_tailPosition = position;
    m_isFading = false;
    if (value >= 0.0f)
        m_damage = value;
    SetHeadU(1.0f);
}

bool CPBeamShot::Update(float seconds) {
    if (m_isFading)
        return Fade(seconds);
    CPRayQuery query;
    query.origin = GetLaunchPosition();
    query.direction = GetDirection();
    // The ray covers only this update's travel, starting from the head. Hit uses query.distance as
    // the head's travel to the hit.
    const float step = seconds * m_speed;
    query.distance = step;
    if (CastRay(m_isPlayerShot, query))
        Hit(query);
    else
        Fly(step);
    return true;
}

void CPBeamShot::Fly(float step) {
    m_headDistance += step;
    // For example, at speed 100 with tailShare 0.5 and 0.1 s per update, the head gains 10 and the
    // tail 5, so the beam grows by 5.
    m_tailDistance += m_kind.tailShare * step;
    LaunchPosition() += GetDirection() * step;
    m_tailPosition += GetDirection() * (m_kind.tailShare * step);
    RebuildStrip();
    if (m_headDistance > RANGE) {
        m_isFading = true;
        // Fade measures the remaining length against this value; for example, head 160 and tail 80
        // give 80.
        m_referenceLength = m_headDistance - m_tailDistance;
        FireWeapon(m_impactWeapon, GetLaunchPosition(), UP, -1.0f);
    }
}

void CPBeamShot::Hit(const CPRayQuery& query) {
    const D3DXVECTOR3 point = HitPoint(query);
    CPGameObject* owner = query.hitOwner.Get();
    if (m_kind.hasImpulse)
        PushBody(owner, GetDirection() * m_impulse, point);
    const float h = query.distance;
    // This is measured before the hit step is added, so it is the length after the previous step.
    m_referenceLength = m_headDistance - m_tailDistance;
    m_headDistance += h;
    m_tailDistance += m_kind.tailShare * h;
    // A beam that hits in its first step has no length to fade from yet: it fades from the
    // length it has now (a beam of no length at all shows no texture while it fades).
    if (!(m_referenceLength > 0.0f))
        m_referenceLength = m_headDistance - m_tailDistance;
    // The head's position moves past the hit point by the overshoot, but m_headDistance counts
    // only h.
    LaunchPosition() += GetDirection() * (h + m_kind.overshoot);
    m_tailPosition += GetDirection() * (m_kind.tailShare * h);
    RebuildStrip();
    m_isFading = true;
    if (owner) {
        // The hit plane's normal, flattened to the horizontal, becomes the damage direction.
        D3DXVECTOR3 across(query.hitPlane.a, query.hitPlane.b, 0.0f);
        D3DXVec3Normalize(&across, &across);
        owner->Damage(point, across, m_damage, nullptr, false);
    }
    FireWeapon(m_impactWeapon, GetLaunchPosition(), HitNormal(query), -1.0f);
}

bool CPBeamShot::Fade(float seconds) {
    const float step = m_kind.tailShare * m_speed * seconds;
    m_tailDistance += step;
    // For example, with reference 80, head 160 and tail 85 after this step, remaining is 0.9375,
    // so the head's u falls from 1 towards 0 as the tail closes in.
    const float remaining =
        m_referenceLength > 0.0f ? (m_headDistance - m_tailDistance) / m_referenceLength : 0.0f;
    bool isFinished = false;
    if (m_tailDistance >= m_headDistance) {
        m_tailDistance = m_headDistance;
        isFinished = true;
    }
    m_tailPosition += GetDirection() * step;
    RebuildStrip();
    SetHeadU(remaining);
    return !isFinished;
}

void CPBeamShot::RebuildStrip() {
    CPRenderObject* strip = GetVisual();
    if (!strip || strip->GetVertices().size() < 4 || strip->GetWorldVertices().size() < 4)
        return;
    const D3DXVECTOR3& head = GetLaunchPosition();
    const D3DXVECTOR3 along = head - m_tailPosition;
    const D3DXVECTOR3 toEye = CameraEye() - m_tailPosition;
    D3DXVECTOR3 side;
    // side is perpendicular to both the beam and the line to the eye, so the strip faces the
    // camera. Scaled by the half width, it places the strip's long edges.
    D3DXVec3Cross(&side, &along, &toEye);
    D3DXVec3Normalize(&side, &side);
    side *= m_halfWidth;
    const D3DXVECTOR3 corners[4] = {m_tailPosition + side, head + side, head - side, m_tailPosition - side};
    for (int i = 0; i < 4; ++i) {
        strip->GetVertices()[i].position = corners[i];
        strip->GetWorldVertices()[i].position = corners[i];
    }
    // The corners are world positions already: the shot's own transform must not move them.
    SetWorldChanged(false);
}

void CPBeamShot::SetHeadU(float u) {
    CPRenderObject* strip = GetVisual();
    if (!strip || strip->GetVertices().size() < 4 || strip->GetWorldVertices().size() < 4)
        return;
    // Vertices 1 and 2 are the head's corners.
    for (int i : {1, 2}) {
        strip->GetVertices()[i].u = u;
        strip->GetWorldVertices()[i].u = u;
    }
}
