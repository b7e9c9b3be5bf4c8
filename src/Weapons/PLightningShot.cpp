#include "Weapons/PLightningShot.h"

#include "Core/Base/PGlobalTimer.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PRaceState.h"

bool CPLightningShot::Update() {
    CPRef<CPGameObject> hit;
    return Strike(hit) >= 1;
}

int CPLightningShot::Strike(CPRef<CPGameObject>& hit) {
    const float step = g_deltaTime * GetSpeed();
    float& headDistance = HeadDistance();
    headDistance += step;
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
    LaunchPosition() += GetDirection() * step;
    RebuildStrip();
    return 1;
}
