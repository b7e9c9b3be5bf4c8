/*
 * Flies a ballistic rocket. Launch splits the speed into horizontal and vertical parts by the
 * elevation angle and keeps the flattened heading. Each Update advances the flight time by twice
 * the frame's seconds, casts a ray along that stretch of the parabola, emits the trail points due
 * along the path, and ends on a hit or when the height reaches 0. Clone copies the base fields,
 * then the rocket fields.
 */
#include "Weapons/PRocketShot.h"

#include <cmath>

#include "Core/GameObject/PRayQuery.h"
#include "Platform/Math/D3DXMath.h"

namespace {

constexpr float HALF_GRAVITY = 4.9f;

}  // namespace

CPRef<CPShot> CPRocketShot::Clone() {
    CPRef<CPRocketShot> copy = new CPRocketShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->CopyRocketFrom(*this);
    return copy;
}

void CPRocketShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                          CPRef<CPGameObject> owner, void* target) {
    m_flightTime = 0.0f;
    m_trailTime = 0.0f;
    // Speed 20 at an elevation of 0.5236 radians gives about 17.3 horizontally and 10 vertically.
    m_horizontalSpeed = m_speed * std::cos(direction.z);
    m_verticalSpeed = m_speed * std::sin(direction.z);
    TakeDamage(value);
    const D3DXVECTOR3 flat(direction.x, direction.y, 0.0f);
    D3DXVECTOR3 heading;
    D3DXVec3Normalize(&heading, &flat);
    CPShot::Launch(position, heading, value, std::move(owner), target);
}

D3DXVECTOR3 CPRocketShot::PathAt(float t) const {
    const D3DXVECTOR3& start = GetLaunchPosition();
    const D3DXVECTOR3& heading = GetDirection();
    return D3DXVECTOR3(start.x + m_horizontalSpeed * t * heading.x, start.y + m_horizontalSpeed * t * heading.y,
                       m_verticalSpeed * t - HALF_GRAVITY * t * t);
}

bool CPRocketShot::Update(float seconds) {
    const float t0 = m_flightTime;
    const float t1 = t0 + 2.0f * seconds;
    m_flightTime = t1;
    const D3DXVECTOR3 from = PathAt(t0);
    const D3DXVECTOR3 unclamped = PathAt(t1);
    D3DXVECTOR3 to = unclamped;
    // Clamping makes the last stretch end on the ground, while unclamped still records whether the
    // ground was passed.
    if (to.z < 0.0f)
        to.z = 0.0f;

    const D3DXVECTOR3 step = to - from;
    CPRayQuery query;
    query.origin = from;
    D3DXVec3Normalize(&query.direction, &step);
    // m_reach extends the ray past the step's end.
    query.distance = D3DXVec3Length(&step) + m_reach;
    if (CastRay(m_isPlayerShot, query)) {
        ReportHit(query);
        return false;
    }

    TurnAlong(query.direction);
    EmitTrailUntil(t1, [this](float t) { return PathAt(t); });
    SetPosition(to);
    UpdateTransforms();
    // The unclamped height decides the end, so a path that dips below 0 explodes at the clamped
    // point.
    if (unclamped.z <= 0.0f) {
        FireWeapon(m_explosionWeapon, to, GetDirection(), GetValue());
        return false;
    }
    return true;
}
