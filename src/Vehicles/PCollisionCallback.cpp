/*
 * Handles the simulator's contacts and raises the spark, debris and dust effects they cause.
 * CollisionCallback passes any contact with a vehicle-material side to VehicleCollision, that side
 * first; other contacts throw sparks and, for a hard hit, one dust puff per frame. A vehicle
 * touching an explosive-material body fires "rocket_exp4" at each unexploded explosive and marks
 * it exploded. VehicleCollision throws sparks and, when the player's car meets a computer car at a
 * steep heading difference, works out which car rammed the other, then damages it, rolls it and
 * plays a hit sound. SpawnSparks and SpawnDebris share a per-frame budget counted in
 * g_frameEffectCount.
 */
#include "Vehicles/PCollisionCallback.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysTypes.h"
#include "Platform/System/Rand.h"
#include "Render/PParticleEmission.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPlayerCar.h"
#include "Vehicles/PWeaponLauncher.h"

namespace {

// Cap on sparks and debris pieces per frame, checked against g_frameEffectCount; the dust puffs
// that debris raises are not counted.
constexpr int MAX_FRAME_EFFECTS = 40;
// 30 degrees: below it the cars run side by side and only graze.
constexpr float RAM_ANGLE = 0.5235988f;
// Reach of the rays that test whether one car's nose points at the other.
constexpr float RAM_RAY_LENGTH = 5.0f;
constexpr int VEHICLE_MATERIAL = 1;
constexpr int EXPLOSIVE_MATERIAL = 2;
constexpr int COMPUTER_CAR_MATERIAL = 6;

// g_frameCount of the last contact handled; -1 makes the very first contact count as the first of
// its frame.
int s_lastCallbackFrame = -1;

// QrRand scaled by a fixed factor; the callers use the result as a fraction between 0 and 1.
float Random() { return float(QrRand()) * 0.00003051851f; }

// Multiplies by pi/180, so 90 gives about 1.5708.
float DegreesToRadians(int degrees) { return float(degrees) * 0.017453292f; }

// The game object is kept in the body's user data; a null body gives null.
CPGameObject* ObjectOf(const CPhysBody* body) {
    return body ? static_cast<CPGameObject*>(body->GetUserData()) : nullptr;
}

// The length, 0 when it is tiny.
float Magnitude(const D3DXVECTOR3& v) {
    const float squared = D3DXVec3LengthSq(&v);
    // A squared length below 1e-6 means a length below 0.001, which counts as 0.
    return squared < 1e-6f ? 0.0f : std::sqrt(squared);
}

// The object's forward direction (its -Y) in the ground plane, normalised.
D3DXVECTOR3 FlatForward(const CPGameObject& object) {
    const D3DXVECTOR3 back(0.0f, -1.0f, 0.0f);
    D3DXVECTOR3 forward;
    D3DXVec3TransformNormal(&forward, &back, &object.GetWorldMatrix());
    // Dropping z before normalising keeps only the heading, so a pitched car still gives a unit
    // vector in the ground plane.
    forward.z = 0.0f;
    D3DXVec3Normalize(&forward, &forward);
    return forward;
}

// Whether the ray from the origin along the direction meets the object within RAM_RAY_LENGTH.
bool RayMeets(CPGameObject& object, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) {
    CPRayQuery query;
    query.origin = origin;
    query.direction = direction;
    query.distance = RAM_RAY_LENGTH;
    // Tests this one object only, not the whole world.
    return object.IntersectRay(query);
}

// The roll given to a car that was hit: m |v| F, m = +1 when the vertical component of F x G is
// negative, else -1.
void Roll(CPGameObject& car, const D3DXVECTOR3& velocity, const D3DXVECTOR3& forward, const D3DXVECTOR3& other) {
    const CPRef<CPPhysicData> physics = car.GetPhysicData();
    CPhysBody* body = physics ? physics->GetRigidBody() : nullptr;
    // No rigid body means no roll.
    if (!body)
        return;
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &forward, &other);
    // Example: forward (0,-1,0) and other (1,0,0) give a cross product of (0,0,1), so sign is -1.
    const float sign = cross.z < 0.0f ? 1.0f : -1.0f;
    // Replaces the body's whole angular momentum, so any earlier spin is dropped and the car turns
    // only about its own forward axis.
    body->SetAngularMomentum(forward * (sign * D3DXVec3Length(&velocity)));
}

// Every effect goes through CPCar's shared emitter and is dropped while none is set.
void Emit(const CPParticleEmission& request) { CPCar::EmitParticle(request); }

}  // namespace

void CollisionCallback(const SPhysContact& contact) {
    // True only for the first contact handled in a frame.
    const bool isFirstOfFrame = g_frameCount != s_lastCallbackFrame;
    s_lastCallbackFrame = g_frameCount;

    const D3DXVECTOR3& rv = contact.relativeVelocity;
    // When both sides are vehicles, side A is the vehicle and B the other body.
    if (contact.materialA == VEHICLE_MATERIAL) {
        VehicleCollision(VEHICLE_MATERIAL, contact.materialB, contact.bodyA, contact.bodyB, contact.worldContactPointA,
                         rv, contact.collisionNormal);
    } else if (contact.materialB == VEHICLE_MATERIAL) {
        VehicleCollision(VEHICLE_MATERIAL, contact.materialA, contact.bodyB, contact.bodyA, contact.worldContactPointB,
                         rv, contact.collisionNormal);
    } else {
        // Example: |rv| 50 gives s 0.4; with g_psystems 10 that makes 6 sparks, flying against the
        // relative motion and lifted by 5 on z.
        const float s = Magnitude(rv) * 0.008f;
        SpawnSparks(contact.worldContactPointB, D3DXVECTOR3(), D3DXVECTOR3(-rv.x, -rv.y, 5.0f - rv.z),
                    int(float(g_psystems) * s * 1.5f));
        // The puff needs |rv| of at least 125, and the frame check keeps a pile of contacts to one
        // puff.
        if (isFirstOfFrame && s >= 1.0f) {
            CPParticleEmission dust;
            dust.typeName = "pil_";
            dust.startSize = 1.2f + Random() * 0.4f - 0.2f;
            // Each axis is jittered by up to 0.2 either way, and the puff is lifted 0.5 above the
            // contact.
            const float z = Random() * 0.4f - 0.2f + 0.5f;
            const float y = Random() * 0.4f - 0.2f;
            const float x = Random() * 0.4f - 0.2f;
            dust.position = contact.worldContactPointB + D3DXVECTOR3(x, y, z);
            dust.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.1f);
            dust.growth = 0.5f;
            dust.lifetime = 1.0f;
            dust.isFading = true;
            Emit(dust);
        }
    }

    const bool isVehicleA = contact.materialA == VEHICLE_MATERIAL;
    const bool isVehicleB = contact.materialB == VEHICLE_MATERIAL;
    const bool isExplosiveA = contact.materialA == EXPLOSIVE_MATERIAL;
    const bool isExplosiveB = contact.materialB == EXPLOSIVE_MATERIAL;
    // Reached for every contact, vehicle ones included, once the effects above are done.
    if (!((isVehicleA && isExplosiveB) || (isVehicleB && isExplosiveA)))
        return;
    CPGameObject* explosives[2] = {isExplosiveA ? ObjectOf(contact.bodyA) : nullptr,
                                   isExplosiveB ? ObjectOf(contact.bodyB) : nullptr};
    for (CPGameObject* object : explosives) {
        if (!object || object->IsExploded())
            continue;
        if (CPWeaponLauncher* launcher = CPWeaponLauncher::GetInstance())
            launcher->Fire("rocket_exp4", object->GetPosition(), D3DXVECTOR3(0.0f, 0.0f, 1.0f), -1.0f, nullptr,
                           nullptr);
    }
    // Marked in a second pass whether or not a launcher existed, so later contacts with the same
    // objects fire nothing.
    for (CPGameObject* object : explosives) {
        if (object)
            object->SetExploded(true);
    }
}

void VehicleCollision(int vehicleMaterial, int otherMaterial, CPhysBody* vehicleBody, CPhysBody* otherBody,
                      const D3DXVECTOR3& point, const D3DXVECTOR3& relativeVelocity, const D3DXVECTOR3& normal) {
    (void)vehicleMaterial, (void)normal;
    CPRaceState* level = CPRaceState::GetInstance();
    CPPlayerCar* playerCar = level ? level->GetPlayerCar() : nullptr;
    // Without a race state or a player car not even sparks are raised.
    if (!playerCar)
        return;
    CPGameObject* r = ObjectOf(vehicleBody);
    CPGameObject* o = ObjectOf(otherBody);
    auto* rCar = dynamic_cast<CPPlayerCar*>(r);
    // Any CPPlayerCar on the vehicle side is flagged, not only the player's.
    if (rCar)
        rCar->SetCollided(true);
    // Example: |rv| 50 and g_psystems 10 give 4, which means 2 sparks, a camera shake of 0.1 and
    // 10 debris pieces.
    const float intensity = Magnitude(relativeVelocity) * float(g_psystems) * 0.008f;

    const D3DXVECTOR3 vr = rCar ? rCar->GetVelocity() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // Points against the car's horizontal motion, tilted up by 0.45 of its larger horizontal
    // component; vr (10,0,0) gives (-10,0,4.5). A zero velocity leaves base at zero rather than
    // normalising it.
    D3DXVECTOR3 base(-vr.x, -vr.y, std::max(std::fabs(vr.x), std::fabs(vr.y)) * 0.45f);
    if (D3DXVec3LengthSq(&base) > 0.0f)
        D3DXVec3Normalize(&base, &base);
    SpawnSparks(point, D3DXVECTOR3(), base * 10.0f, int(intensity * 0.5f));

    auto* oCar = dynamic_cast<CPPlayerCar*>(o);
    // Goes on only when the player's own car is the vehicle side and the other body is a
    // computer-material CPPlayerCar.
    if (otherMaterial != COMPUTER_CAR_MATERIAL || rCar != playerCar || !oCar)
        return;
    level->SetCameraShake(intensity * 0.025f);

    const D3DXVECTOR3 fr = FlatForward(*rCar);
    const D3DXVECTOR3 fo = FlatForward(*oCar);
    D3DXVECTOR3 hr(vr.x, vr.y, 0.0f);
    D3DXVec3Normalize(&hr, &hr);
    // Both vectors are unit length, so each value is an angle from 0 to pi: between the two
    // headings, and between the player's heading and its motion.
    const float headingDifference = std::fabs(ClampedAcos(D3DXVec3Dot(&fr, &fo)));
    const float slide = std::fabs(ClampedAcos(D3DXVec3Dot(&fr, &hr)));
    // Nearly parallel cars only graze, so nothing more happens.
    if (headingDifference <= RAM_ANGLE)
        return;
    const D3DXVECTOR3 debrisVelocity(0.0f, 0.0f, 3.0f);
    // The ray runs from the other car along its heading, so it hits only when that car's nose
    // points at the player within RAM_RAY_LENGTH.
    if (slide > RAM_ANGLE && RayMeets(*rCar, oCar->GetPosition(), fo)) {
        // The player's car is rammed while it slides sideways or backwards.
        rCar->Damage(5.0f, oCar);
        Roll(*rCar, vr, rCar->GetForward(), oCar->GetForward());
        SpawnDebris(rCar->GetPosition(), D3DXVECTOR3(), debrisVelocity, int(intensity * 2.5f));
    } else if (slide < RAM_ANGLE && RayMeets(*oCar, rCar->GetPosition(), fr)) {
        // The player's car rams the other head on.
        Roll(*oCar, oCar->GetVelocity(), oCar->GetForward(), rCar->GetForward());
        oCar->Damage(5.0f, rCar);
        SpawnDebris(oCar->GetPosition(), D3DXVECTOR3(), debrisVelocity, int(intensity * 2.5f));
    } else {
        // A slide of exactly RAM_ANGLE, or a ray that misses, leaves both cars undamaged and plays
        // no sound.
        return;
    }
    CPPlayerCar::PlaySound("hit", CPPlayerCar::ESoundAction::START_UNLESS_PLAYING, rCar->GetPosition());
}

void SpawnSparks(const D3DXVECTOR3& position, const D3DXVECTOR3& unused, const D3DXVECTOR3& base, int count) {
    (void)unused;
    // Clipped to what is left of the budget: with 35 used, a request for 10 gives 5, and a budget
    // already spent gives none.
    count = std::min(count, MAX_FRAME_EFFECTS - g_frameEffectCount);
    for (int i = 0; i < count; ++i) {
        ++g_frameEffectCount;
        CPParticleEmission spark;
        spark.typeName = "iskra";
        spark.position = position;
        spark.startSize = 0.01f + 0.02f * Random();
        spark.lifetime = 1.0f;
        spark.isFading = true;
        spark.isStretched = true;
        const float f = Random();
        // Each spark accelerates by a random share of base, plus gravity on z.
        spark.acceleration = D3DXVECTOR3(f * base.x, f * base.y, f * base.z - 9.8f);
        const float a = DegreesToRadians(QrRand() % 360);
        const float c = DegreesToRadians(QrRand() % 45);
        const float v = 0.5f + 5.5f * Random();
        // The spread is horizontal only: a random compass angle and a tilt under 45 degrees, so up
        // to about 4.2 is added to base.
        spark.velocity = base + D3DXVECTOR3(v * std::sin(c) * std::cos(a), v * std::sin(c) * std::sin(a), 0.0f);
        Emit(spark);
    }
}

void SpawnDebris(const D3DXVECTOR3& position, const D3DXVECTOR3& unused, const D3DXVECTOR3& base, int count) {
    const int pieces = std::min(count, MAX_FRAME_EFFECTS - g_frameEffectCount);
    for (int i = 0; i < pieces; ++i) {
        ++g_frameEffectCount;
        CPParticleEmission piece;
        piece.typeName = "derbis";
        piece.position = position;
        piece.startSize = 0.05f + 0.1f * Random();
        piece.lifetime = 1.0f;
        const float f = Random();
        piece.acceleration = D3DXVECTOR3(f * base.x, f * base.y, f * base.z - 9.8f);
        const float a = DegreesToRadians(QrRand() % 360);
        const float c = DegreesToRadians(QrRand() % 360);
        // Both angles cover a full circle, so k is a unit vector pointing in any direction.
        const D3DXVECTOR3 k(std::cos(a) * std::sin(c), std::sin(a) * std::sin(c), std::cos(c));
        piece.velocity = base + k * (0.5f + 5.5f * Random());
        Emit(piece);
        // Every second piece adds a dust puff that does not use the budget.
        if (i % 2 == 1) {
            CPParticleEmission dust;
            dust.typeName = "pil_";
            dust.position = position;
            dust.startSize = 1.2f + 0.4f * Random() - 0.2f;
            dust.growth = 0.5f;
            dust.lifetime = 1.0f;
            dust.isFading = true;
            dust.velocity = base + k * (0.5f + 10.5f * Random());
            Emit(dust);
        }
    }
    // Sparks get the unclipped count, but their own clip sees the budget already raised by the
    // pieces, so together they stay within MAX_FRAME_EFFECTS.
    SpawnSparks(position, unused, base, count);
}
