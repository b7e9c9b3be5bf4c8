/*
 * Takes damage off a player car's health, turns the blow that empties it into a crash, and later
 * either returns the car to the race or takes it out. Damage calls Crash. Crash locks the car,
 * adds a fire effect and hides the parts in CRASH_HIDDEN_PARTS, and Respawn undoes each of those
 * steps. ResetToTrack puts a living car back onto the level's path spline when it is forced,
 * falling, stuck or off terrain. It picks a spot with IsPlaceFree and HighestTerrainAt, and for
 * the followed car it starts the screen fade that Draw plays.
 */
#include "Vehicles/PPlayerCar.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Render/PRenderObjectLibrary.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCarDetail.h"
#include "Vehicles/PTerrainGrid.h"

using namespace PlayerCarDetail;

namespace {

// Priority passed to Activate both when the car crashes and when it respawns.
constexpr int CAR_PRIORITY = 200;
// Parameter string handed to the render object library to build the burning-wreck particle system;
// the result is kept in m_fireEffect so Respawn can detach it again.
const char* const FIRE_EFFECT = "fire1, 0, 0, 0.0, 0.075f, fire_, smoke_";
// Parts hidden on a crash and shown again on respawn; both calls pass a count of 5, which must
// stay equal to this array's length.
const char* const CRASH_HIDDEN_PARTS[] = {"w0", "w1", "w2", "w3", "glass"};

// Names the car has no object for are passed over.
void SetPartsVisible(CPGameObject& car, const char* const* names, int count, bool isVisible) {
    for (int i = 0; i < count; ++i) {
        if (CPRef<CPGameObject> part = car.FindObject(names[i]))
            part->SetVisible(isVisible);
    }
}

// Boxes overlap when on each axis the centres are at most the summed half extents apart.
bool BoxesOverlap(const CPAxisBox& a, const CPAxisBox& b) {
    return std::fabs(a.centre.x - b.centre.x) <= a.halfExtent.x + b.halfExtent.x &&
           std::fabs(a.centre.y - b.centre.y) <= a.halfExtent.y + b.halfExtent.y &&
           std::fabs(a.centre.z - b.centre.z) <= a.halfExtent.z + b.halfExtent.z;
}

}  // namespace

// Returns false only when this call empties the health and the race is not over; every other path
// returns true. Damage from the car itself, or to a car already at or below zero, changes nothing.
// Example: health 30 and amount 50 leave -20, which is clamped to 0, and the car crashes with
// amount 50.
bool CPPlayerCar::Damage(float amount, CPGameObject* source) {
    if (source == this)
        return true;
    if (m_health <= 0.0f)
        return true;
    m_health -= amount;
    if (m_health > 0.0f)
        return true;
    // When the game is over the health stays below zero, unclamped, and no crash follows.
    CPRaceState* level = CPRaceState::GetInstance();
    if (level && level->IsGameOver())
        return true;
    m_health = 0.0f;
    // A car already crashed is not crashed twice.
    if (m_isCrashed)
        return false;
    Crash(amount);
    return false;
}

// The amount picks the outcome. Exactly m_maxHealth shows the overheat message, but only for the
// followed car. Exactly m_maxHealth + 1 marks the car removed, so Respawn takes it out of play.
// Any other amount reports a crash. With m_maxHealth 100, a blow of 101 removes the car.
void CPPlayerCar::Crash(float amount) {
    CPCar* car = GetCar();
    if (car)
        car->SetEngineHeat(0.0f);
    m_isCrashed = true;
    m_isDead = true;

    const D3DXVECTOR3 position = GetPosition();
    PlaySound("crash2", ESoundAction::PLAY, position);
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 debrisVelocity(0.0f, 0.0f, 7.0f);
    SpawnCrashDebris(&position, &up, &debrisVelocity, 30);
    UseAlternateMaterial();

    if (CPRenderObjectLibrary* library = CPRenderObjectLibrary::GetInstance()) {
        m_fireEffect = library->CreateParticleSystemFromParams(FIRE_EFFECT);
        if (m_fireEffect)
            AddChild(m_fireEffect);
    }
    // Activation, setting the position onto itself and UpdateTransforms refresh the wreck's
    // transforms before it is locked in place.
    Activate(CAR_PRIORITY);
    SetPosition(GetPosition());
    UpdateTransforms();
    SetLocked(true);

    const bool isElimination = amount == m_maxHealth + 1.0f;
    CPRaceState* level = CPRaceState::GetInstance();
    // Only the car the level follows gets the wreck camera shot.
    if (level && level->GetPlayerCar() == this) {
        if (amount == m_maxHealth)
            Send("game_interface", "show_message", "overheat!");
        else if (isElimination)
            m_isRemoved = true;
        else
            Send("game_interface", "checkpoint", "youcrashed!,1");
        level->StartWreckShot();
    } else if (isElimination) {
        m_isRemoved = true;
    } else {
        Send("game_interface", "checkpoint", "crashed!,1");
    }
    SetPartsVisible(*this, CRASH_HIDDEN_PARTS, 5, false);
}

// Reads m_isRemoved before anything changes. If it was set, the car is deactivated and taken out
// of physics instead of going back on the track, and the result is true.
bool CPPlayerCar::Respawn() {
    const bool wasRemoved = m_isRemoved;
    m_deadTimer = 0.0f;
    m_health = m_maxHealth;
    m_isCrashed = false;
    m_isDead = false;
    m_isLocked = false;
    if (CPCar* car = GetCar())
        car->SetLocked(false);
    m_damageValue = 0.0f;
    Activate(CAR_PRIORITY);
    SetPartsVisible(*this, CRASH_HIDDEN_PARTS, 5, true);
    RestoreMaterial();
    // The fire effect is deactivated and detached only while it is still one of the car's
    // children.
    if (m_fireEffect) {
        const std::vector<CPRef<CPGameObject>>& children = GetChildren();
        if (std::find(children.begin(), children.end(), m_fireEffect) != children.end()) {
            m_fireEffect->Deactivate();
            RemoveChild(m_fireEffect);
        }
    }
    if (!wasRemoved) {
        // Forced, so the car returns to the spline even when it is neither falling nor stuck.
        ResetToTrack(true, false);
        if (m_isPlayerDriven)
            Send("jeep", "respawn", "");
        return false;
    }
    Deactivate();
    if (const CPRef<CPPhysicData> physics = GetPhysicData())
        physics->RemoveFromPhysics();
    if (g_physics)
        g_physics->DeactivateObject(CPRef<CPGameObject>(this));
    return true;
}

// Returns without change for a dead car, while locked, or while the cooldown of 1 set below is
// still above zero.
void CPPlayerCar::ResetToTrack(bool isForced, bool unused) {
    (void)unused;
    if (m_health <= 0.0f)
        return;
    CPRaceState* level = CPRaceState::GetInstance();
    const D3DXVECTOR3 position = GetPosition();

    // Falling means more than 10 below g_playerTerrainHeight, dropping faster than 8 and moving
    // mostly downward. With v = (3, 0, -9), 81 exceeds 1.5 * 9 = 13.5, so the car counts as
    // falling.
    const D3DXVECTOR3 v = GetVelocity();
    const bool isFalling = position.z + 10.0f < g_playerTerrainHeight &&
                           v.z * v.z > 1.5f * (v.x * v.x + v.y * v.y) && v.z < -8.0f;
    bool isStuck = false;
    // The stuck test runs once m_stuckTimer passes 2 s. A computer-driven car that moved less than
    // 1 unit since the last check is stuck, provided the level's reset clock is past 0.2. The
    // timer and check position are renewed even when the lock or cooldown stops the reset.
    if (m_stuckTimer > 2.0f) {
        const D3DXVECTOR3 moved = m_lastCheckPosition - position;
        isStuck = D3DXVec3LengthSq(&moved) < 1.0f && !m_isPlayerDriven && level && level->GetResetClock() > 0.2f;
        m_lastCheckPosition = position;
        m_stuckTimer = 0.0f;
    }
    if (m_isLocked || m_resetCooldown > 0.0f)
        return;

    const CPRef<CPPhysicData> physics = GetPhysicData();
    CPhysBody* body = physics ? physics->GetRigidBody() : nullptr;
    // A body not yet queried (no physics step since it was made) has an empty count that
    // means nothing: cars on their start grid must stay there.
    const bool hasNoTerrain = body && physics->IsTerrainQueried() && physics->GetCandidateCount() == 0;
    // Without one of these four reasons the car stays where it is.
    if (!hasNoTerrain && !isForced && !isFalling && !isStuck)
        return;

    // Without a level or a path spline there is no track to be put back on.
    const CPRef<CPSpline> spline = level ? level->GetCurrentPathSpline() : nullptr;
    if (!spline)
        return;
    const std::vector<CPSplineSegment>& segments = spline->GetSegments();
    // An index outside the spline's segments falls back to the first node.
    CPLine* node = m_currentLine >= 0 && size_t(m_currentLine) < segments.size() ? segments[size_t(m_currentLine)].node
                                                                                 : spline->GetFirstNode();
    if (!node)
        return;

    // The stuck test needs the reset clock above 0.2, so zeroing it here holds that test off.
    level->SetResetClock(0.0f);
    m_resetCooldown = 1.0f;
    const bool isFollowed = level->GetPlayerCar() == this;
    // The followed car starts a fade to black, which Draw plays.
    if (isFollowed) {
        m_fadeTimer = 0.0f;
        m_isFadeToBlack = true;
        m_isFadeBack = false;
    }

    // Player-driven cars search with offset 0; computer cars pass 1 or -1 depending on whether the
    // level runs reversed.
    const int offset = m_isPlayerDriven ? 0 : (level->IsReversed() ? 1 : -1);
    float range = 200.0f;
    spline->GetClosestPoint(position, range, offset, node);

    // All motion is cleared so the car does not carry its old speed onto the new spot.
    if (body) {
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        body->SetForce(zero);
        body->SetTorque(zero);
        body->SetAngularMomentum(zero);
        body->SetVelocity(zero);
    }

    // The first of the node's start, centre and end that no other car blocks wins; if all three
    // are blocked, the end is used anyway.
    D3DXVECTOR3 place = node->end;
    for (const D3DXVECTOR3* candidate : {&node->start, &node->centre, &node->end}) {
        if (IsPlaceFree(*candidate)) {
            place = *candidate;
            break;
        }
    }
    const float highest = HighestTerrainAt(place);
    // A cell without terrain has no height to stand on: the node's own height is the track's.
    place.z = (highest == CPTerrainGrid::EMPTY_HEIGHT ? place.z : highest) + 2.0f;
    SetPosition(place);

    // Range is set back to 200 for a second search from the chosen place with offset 0, which
    // gives the heading. Reversed levels use that heading as it is; otherwise it is turned by PI.
    // The model is then turned a further HALF_PI about Z.
    range = 200.0f;
    const float heading = spline->GetClosestPoint(place, range, 0, node) + (level->IsReversed() ? 0.0f : PI);
    D3DXQUATERNION rotation;
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    D3DXQuaternionRotationAxis(&rotation, &up, heading + HALF_PI);
    if (isFollowed)
        level->SetChaseHeading(heading);
    SetRotation(rotation);
    UpdateTransforms();
}

// A point is free when no computer car other than this one, and not the followed car, either
// overlaps this car's current visibility box or has its own box within 5 of the point.
bool CPPlayerCar::IsPlaceFree(const D3DXVECTOR3& point) const {
    const CPRaceState* level = CPRaceState::GetInstance();
    auto isClear = [&](const CPPlayerCar* other) {
        return !BoxesOverlap(GetVisibilityBox(), other->GetVisibilityBox()) &&
               !other->GetVisibilityBox().IntersectsSphere(point, 5.0f);
    };
    for (const CPRef<CPPlayerCar>& other : level->GetComputerCars()) {
        if (other.Get() != this && !isClear(other.Get()))
            return false;
    }
    const CPPlayerCar* followed = level->GetPlayerCar();
    return !followed || followed == this || isClear(followed);
}

// Returns CPTerrainGrid::EMPTY_HEIGHT with no physics or empty terrain; otherwise the highest
// value stored for the grid cell that holds the point.
float CPPlayerCar::HighestTerrainAt(const D3DXVECTOR3& point) {
    if (!g_physics || g_physics->GetTerrain().IsEmpty())
        return CPTerrainGrid::EMPTY_HEIGHT;
    int column = 0, row = 0;
    g_physics->GetTerrainCell(point, &column, &row);
    return g_physics->GetTerrain().GetCell(column, row).highest;
}
