/*
 * Grows the lightning bolt. Strike adds one step to the head distance, casts a ray of that step's
 * length from the current launch position along the direction against the cars, and then either
 * reports a hit or moves the launch position forward and rebuilds the strip.
 */
#include "Weapons/PLightningShot.h"

#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PRaceState.h"

bool CPLightningShot::Update(float seconds) {
    CPRef<CPGameObject> hit;
    // Both a hit (0) and an over-length bolt (-1) end the shot; the hit object is discarded here.
    return Strike(seconds, hit) >= 1;
}

int CPLightningShot::Strike(float seconds, CPRef<CPGameObject>& hit) {
    const float step = seconds * GetSpeed();
    float& headDistance = HeadDistance();
    headDistance += step;
    // Tested after the step is added, so the distance stays over the limit and every later call
    // returns -1 again.
    if (headDistance > GREATEST_LENGTH)
        return -1;
    CPRayQuery query;
    query.origin = GetLaunchPosition();
    query.direction = GetDirection();
    query.distance = step;
    const CPRaceState* level = CPRaceState::GetInstance();
    if (level && level->RayHitsCar(query)) {
        FireWeapon(GetImpactWeapon(), query.origin, HitNormal(query), -1.0f);
        hit = query.hitOwner;
        return 0;
    }
    // Only reached when no car is hit, so after a hit the launch position stays where it was.
    LaunchPosition() += GetDirection() * step;
    RebuildStrip();
    return 1;
}
