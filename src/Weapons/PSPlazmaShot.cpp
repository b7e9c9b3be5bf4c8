/*
 * Moves a plasma bolt: a square mesh kept facing the camera and carrying a child point light. Init
 * builds the light and the square's vertices once on the template, and Clone copies them into each
 * clone. Launch only resets the distance count. Each Update casts a ray over the step the bolt
 * would fly. A hit pushes, damages and ends the bolt. Otherwise the bolt advances, the light
 * follows and the square is rebuilt around the new position, until the range is passed.
 */
#include "Weapons/PSPlazmaShot.h"

#include <utility>

#include "Core/GameObject/PRayQuery.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PLight.h"
#include "Render/PMaterial.h"
#include "Render/PRenderObject.h"

// Copies the template's parameters by hand, because CopyShotFrom copies only the sound and the
// scene node.
CPRef<CPShot> CPSPlazmaShot::Clone() {
    CPRef<CPSPlazmaShot> copy = new CPSPlazmaShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->m_isPlayerShot = m_isPlayerShot;
    copy->m_speed = m_speed;
    copy->m_damage = m_damage;
    copy->m_halfSize = m_halfSize;
    copy->m_impactWeapon = m_impactWeapon;
    // After CopyShotFrom the clone's children are its own copies, so the light pointer is taken
    // from them; keeping the template's pointer would move the template's light, not the clone's.
    if (!copy->GetChildren().empty())
        copy->m_lightObject = copy->GetChildren().front();
    return copy;
}

bool CPSPlazmaShot::Init(const CPShotParameters& parameters) {
    m_isPlayerShot = IsPlayerSide(Parameter(parameters, 0));
    m_speed = FloatParameter(parameters, 1);
    m_damage = FloatParameter(parameters, 2);
    m_halfSize = FloatParameter(parameters, 3);
    const std::string& texture = Parameter(parameters, 4);
    const std::string& effect = Parameter(parameters, 5);
    const int layerKey = IntParameter(parameters, 6);
    m_impactWeapon = Parameter(parameters, 12);

    m_lightObject = new CPGameObject("light");
    CPRef<CPLight> light = new CPLight();
    light->SetOwner(m_lightObject.Get());
    D3DLIGHT9 record{};
    record.Type = D3DLIGHT_POINT;
    // The same colour is used for diffuse, specular and ambient, so parameters 7 to 9 set all
    // three.
    record.Diffuse.r = record.Specular.r = record.Ambient.r = FloatParameter(parameters, 7);
    record.Diffuse.g = record.Specular.g = record.Ambient.g = FloatParameter(parameters, 8);
    record.Diffuse.b = record.Specular.b = record.Ambient.b = FloatParameter(parameters, 9);
    record.Range = FloatParameter(parameters, 10);
    record.Attenuation1 = FloatParameter(parameters, 11);
    light->SetLight(record);
    m_lightObject->SetRepresentation(REPRESENTATION_LIGHT, CPRef<CPObject>(light.Get()));
    AddChild(m_lightObject);

    if (CPRenderObject* square = GetVisual()) {
        square->SetMaterial(GetMaterial(layerKey, effect, {texture}));
        // The UVs follow the corner order ShapeSquare writes: vertex 0 is back-right (0,1), 1
        // front-right (0,0), 2 front-left (1,0), 3 back-left (1,1), so v runs along the flight and
        // u across it.
        const float corners[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
        square->GetVertices().clear();
        for (const auto& uv : corners) {
            CPVertex vertex;
            vertex.diffuse = 0xffffffff;
            vertex.u = uv[0];
            vertex.v = uv[1];
            square->GetVertices().push_back(vertex);
        }
        square->GetWorldVertices() = square->GetVertices();
        // Two triangles share the 0 to 2 diagonal. The positions stay unset until the first
        // ShapeSquare.
        square->GetIndices() = {0, 1, 2, 0, 2, 3};
    }
    return CPShot::Init(parameters);
}

void CPSPlazmaShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                           CPRef<CPGameObject> owner, void* target) {
    CPShot::Launch(position, direction, value, std::move(owner), target);
    // A reused clone would otherwise start with the last flight's distance and end early.
    m_distanceFlown = 0.0f;
}

bool CPSPlazmaShot::Update(float seconds) {
    const float step = seconds * m_speed;
    CPRayQuery query;
    query.origin = GetLaunchPosition();
    query.direction = GetDirection();
    query.distance = step;
    // The ray starts at the bolt's current position and is as long as this step, so a hit found
    // here lies within the move about to be made.
    if (CastRay(m_isPlayerShot, query)) {
        const D3DXVECTOR3 point = HitPoint(query);
        CPGameObject* owner = query.hitOwner.Get();
        PushBody(owner, GetDirection() * IMPULSE, point);
        if (owner) {
            // The damage direction drops the hit plane's z and is normalised, so the push across
            // is horizontal.
            D3DXVECTOR3 across(query.hitPlane.a, query.hitPlane.b, 0.0f);
            D3DXVec3Normalize(&across, &across);
            owner->Damage(point, across, m_damage, nullptr, false);
        }
        FireWeapon(m_impactWeapon, point, HitNormal(query), GetValue());
        return false;
    }
    LaunchPosition() += GetDirection() * step;
    m_distanceFlown += step;
    if (m_lightObject) {
        m_lightObject->SetPosition(GetLaunchPosition());
        m_lightObject->UpdateTransforms();
    }
    ShapeSquare();
    // The test is strictly greater. At speed 300 and 0.02 seconds a step is 6 units, so 25 steps
    // reach exactly 150 and the bolt ends on the 26th, at 156. The impact weapon is then fired
    // with a straight-up normal.
    if (m_distanceFlown > RANGE) {
        FireWeapon(m_impactWeapon, GetLaunchPosition(), D3DXVECTOR3(0.0f, 0.0f, 1.0f), GetValue());
        return false;
    }
    return true;
}

void CPSPlazmaShot::ShapeSquare() {
    CPRenderObject* square = GetVisual();
    // A shot without a mesh, or whose mesh does not have the four vertices Init made, is left
    // unshaped.
    if (!square || square->GetVertices().size() < 4 || square->GetWorldVertices().size() < 4)
        return;
    const D3DXVECTOR3& position = GetLaunchPosition();
    const D3DXVECTOR3& direction = GetDirection();
    const D3DXVECTOR3 toEye = CameraEye() - position;
    D3DXVECTOR3 side;
    // The side is perpendicular to both the flight and the line to the eye, so the square keeps
    // its length along the flight and turns about it toward the camera.
    D3DXVec3Cross(&side, &direction, &toEye);
    D3DXVec3Normalize(&side, &side);
    side *= m_halfSize;
    const D3DXVECTOR3 along = direction * m_halfSize;
    const D3DXVECTOR3 corners[4] = {position - along + side, position + along + side, position + along - side,
                                    position - along - side};
    for (int i = 0; i < 4; ++i) {
        square->GetVertices()[i].position = corners[i];
        square->GetWorldVertices()[i].position = corners[i];
    }
    // The corners are world positions already: the shot's own transform must not move them.
    SetWorldChanged(false);
}
