/*
 * Steers and moves a homing rocket. Launch resets the flight state and, for an enemy rocket, takes
 * the player's car as target. On each Update a player's rocket first looks for a target in a wedge
 * ahead. Any rocket with a target turns its heading toward it, limited per second. The rocket then
 * casts a ray over its step plus its reach. With no hit it moves, emits its trail and checks the
 * range. With a hit it moves to the hit and reports it, or explodes if the range has been passed.
 */
#include "Weapons/PSRocketShot.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PGameObjectSet.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Vehicles/PPlayerCar.h"

namespace {

constexpr float WEDGE_HALF_ANGLE = 0.7853982f;
constexpr float TURN_RATE = 3.5f;
// Searches start with this squared distance as the nearest, so objects 316 units or more away
// (100000 squared) are never chosen.
constexpr float SEARCH_BOUND = 100000.0f;
const D3DXVECTOR3 SEARCH_PUSH(0.0f, 0.0f, 2.0f);

// The coefficients of the line through the point along the direction, as a track line keeps
// them: a x + b y + c = 0 with a unit normal, positive to the right of the direction.
void LineThrough(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float line[3]) {
    // Only x and y are used, so the line lies in the ground plane. Example: point (0,0) and
    // direction (0,2) give u 0, v 1 and the line (1, 0, 0), that is x = 0, positive for x > 0. A
    // direction with no x or y gives a zero line.
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    const float u = length > 0.0f ? direction.x / length : 0.0f;
    const float v = length > 0.0f ? direction.y / length : 0.0f;
    line[0] = v;
    line[1] = -u;
    line[2] = u * point.y - v * point.x;
}

}  // namespace

CPRef<CPShot> CPSRocketShot::Clone() {
    CPRef<CPSRocketShot> copy = new CPSRocketShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->CopyRocketFrom(*this);
    return copy;
}

void CPSRocketShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                           CPRef<CPGameObject> owner, void* target) {
    // A reused clone keeps these from its last flight, so each is cleared before the base Launch
    // stores the new position and heading.
    m_distanceFlown = 0.0f;
    m_flightTime = 0.0f;
    m_trailTime = 0.0f;
    m_target = nullptr;
    TakeDamage(value);
    // A player's rocket starts without a target and finds one in its first Update.
    if (!m_isPlayerShot)
        if (const CPRaceState* level = CPRaceState::GetInstance())
            m_target = level->GetPlayerCar();
    CPShot::Launch(position, direction, value, std::move(owner), target);
}

void CPSRocketShot::SearchTarget() {
    const CPRaceState* level = CPRaceState::GetInstance();
    if (!level)
        return;
    const D3DXVECTOR3& position = GetLaunchPosition();
    D3DXMATRIX turn;
    D3DXVECTOR3 left;
    D3DXVECTOR3 right;
    D3DXMatrixRotationZ(&turn, WEDGE_HALF_ANGLE);
    D3DXVec3TransformCoord(&left, &GetDirection(), &turn);
    D3DXMatrixRotationZ(&turn, -WEDGE_HALF_ANGLE);
    D3DXVec3TransformCoord(&right, &GetDirection(), &turn);
    float lineA[3];
    float lineB[3];
    LineThrough(position, left, lineA);
    LineThrough(position, right, lineB);
    CPGameObjectSet objects;
    level->CollectObjectsBetweenLines(lineA, lineB, objects);

    CPRef<CPGameObject> nearest;
    float nearestSquared = SEARCH_BOUND;
    for (const CPRef<CPGameObject>& object : objects) {
        // When the current target is still in the wedge, the search stops and keeps it, and the
        // remaining objects are not pushed.
        if (object == m_target)
            return;
        PushBody(object.Get(), SEARCH_PUSH, object->GetPosition());
        const D3DXVECTOR3 offset = object->GetPosition() - position;
        const float squared = D3DXVec3LengthSq(&offset);
        if (squared < nearestSquared) {
            nearestSquared = squared;
            nearest = object;
        }
    }
    m_target = nearest;
}

void CPSRocketShot::TurnToTarget(float seconds) {
    D3DXVECTOR3& heading = Direction();
    const D3DXVECTOR3 offset = m_target->GetPosition() - GetLaunchPosition();
    D3DXVECTOR3 toTarget;
    D3DXVec3Normalize(&toTarget, &offset);
    // The turn is the angle to the target, capped at TURN_RATE times the step. At 0.1 seconds that
    // is at most 0.35 radians.
    const float angle = std::min(ClampedAcos(D3DXVec3Dot(&toTarget, &heading)), TURN_RATE * seconds);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &toTarget, &heading);
    D3DXMATRIX turn;
    // The axis is target × heading, so rotating by the negative angle moves the heading toward the
    // target, not away from it.
    D3DXMatrixRotationAxis(&turn, &axis, -angle);
    const D3DXVECTOR3 before = heading;
    D3DXVec3TransformCoord(&heading, &before, &turn);
}

bool CPSRocketShot::Update(float seconds) {
    if (m_isPlayerShot)
        SearchTarget();
    if (m_target)
        TurnToTarget(seconds);
    const D3DXVECTOR3 heading = GetDirection();
    TurnAlong(heading);
    m_flightTime += 2.0f * seconds;

    D3DXVECTOR3& position = LaunchPosition();
    CPRayQuery query;
    query.origin = position;
    query.direction = heading;
    // The ray reaches past the step by m_reach, so a hit just ahead of the rocket is found before
    // the rocket moves onto it.
    query.distance = seconds * m_speed + m_reach;
    const float length = query.distance;
    if (!CastRay(m_isPlayerShot, query)) {
        const D3DXVECTOR3 previous = position;
        position += heading * length;
        const D3DXVECTOR3 now = position;
        // The trail particles due in this step lie along it, spread by the flight time.
        const float span = m_flightTime - m_trailTime;
        EmitTrailUntil(m_flightTime, [&](float trailTime) {
            // A trail particle due at trailTime is placed at the matching fraction of this step's
            // move. Example: with span 0.1 and trailTime 0.05 before m_flightTime, the fraction is
            // 0.5, the middle of the step.
            return previous + (now - previous) * (1.0f - (m_flightTime - trailTime) / span);
        });
        SetPosition(now);
        m_distanceFlown += length;
        if (m_distanceFlown > RANGE) {
            FireWeapon(m_explosionWeapon, now, heading, GetValue());
            return false;
        }
        UpdateTransforms();
        return true;
    }

    // After a hit the query's distance is the distance to the hit (as HitPoint reads it), so the
    // rocket stops there, not at the full length.
    position += heading * query.distance;
    SetPosition(position);
    m_distanceFlown += query.distance;
    if (m_distanceFlown > RANGE) {
        m_target = nullptr;
        FireWeapon(m_explosionWeapon, position, heading, GetValue());
        return false;
    }
    // Within range the hit is handed to the base's hit handling. Either way the flight ends and
    // the target is let go.
    ReportHit(query);
    m_target = nullptr;
    UpdateTransforms();
    return false;
}
