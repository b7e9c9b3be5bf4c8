/*
 * Tests the game data's bonus list against the car, applies the pick-up effects and runs the timed
 * states those effects start. CheckBonuses walks the list while the race runs and erases an entry
 * when TakeBonus returns true. TakeBonus first runs a box overlap test with a divisor chosen by
 * the bonus kind, then lets the first matching row act. The rows set flags and timers (slow,
 * gloom, gloom screen, hold, time bonus), and Update later advances them through UpdateSlow,
 * UpdateGloom, UpdateGloomScreen and UpdateHold. The sphere and halo rows are rate-limited by
 * m_clock, the car's summed dt.
 */
#include "Vehicles/PPlayerCar.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Render/PParticleEmission.h"
#include "Render/PRender.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPlayerCarDetail.h"
#include "Vehicles/PWeaponLauncher.h"

using namespace PlayerCarDetail;

namespace {

// Keeps min and max consistent after the half extent has been changed.
void RebuildMinMax(CPAxisBox& box) {
    box.min = box.centre - box.halfExtent;
    box.max = box.centre + box.halfExtent;
}

// An effect of the weapon table at the pick-up.
void FireEffect(const char* name, const D3DXVECTOR3& position) {
    // Fires the named effect straight up with no owner and no target; without a launcher nothing
    // happens.
    if (CPWeaponLauncher* launcher = CPWeaponLauncher::GetInstance())
        launcher->Fire(name, position, D3DXVECTOR3(0.0f, 0.0f, 1.0f), -1.0f, nullptr, nullptr);
}

}  // namespace

void CPPlayerCar::CheckBonuses() {
    const CPRaceState* level = CPRaceState::GetInstance();
    CPGameData* gameData = CPGameData::GetInstance();
    if (!level || !level->IsRaceRunning() || !gameData)
        return;
    std::list<CPBonusEntry>& bonuses = gameData->GetBonusList();
    // erase returns the next entry, so the loop advances only when the entry is kept.
    for (auto it = bonuses.begin(); it != bonuses.end();) {
        // Held while its row runs: the row may end the last other reference.
        const CPRef<CPGameObject> bonus = it->object;
        if (bonus && TakeBonus(*bonus))
            it = bonuses.erase(it);
        else
            ++it;
    }
}

bool CPPlayerCar::TakeBonus(CPGameObject& bonus) {
    const std::string& name = bonus.GetName();
    CPAxisBox b = bonus.GetVisibilityBox();
    CPAxisBox c = GetVisibilityBox();
    // For the model named uaz, the car's own bounding box replaces its visibility box in the test.
    if (m_modelName == "uaz")
        c.SetFromBoundingBox(GetOwnBox());
    // The summed half extents are divided by this divisor, so a larger value demands closer
    // contact. For example, car half extent 2 and bonus 1 with divisor 3.3 allow a centre gap of
    // 0.91 on that axis.
    float divisor = 3.3f;
    if (name == "empty") {
        const CPRef<CPGameObject> beacon = bonus.FindObject("v_bii");
        // An "empty" bonus is tested with the box of its v_bii child; without that child it is
        // never picked up.
        if (!beacon)
            return false;
        b = beacon->GetVisibilityBox();
        divisor = 0.8f;
    }
    const CPRef<CPGameObject> sphere = bonus.FindObject("sphera");
    if (sphere) {
        b.halfExtent.x = 3.5f;
        b.halfExtent.y = 3.5f;
        RebuildMinMax(b);
    }
    if (name == "fake") {
        divisor = 1.0f;
    } else if (name == "light") {
        divisor = 2.0f;
    } else if (name == "halo") {
        divisor = 1.0f;
        b.halfExtent.x /= 3.0f;
        b.halfExtent.y /= 3.0f;
        RebuildMinMax(b);
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Every axis must pass; one axis out of range rejects the bonus.
        if (std::fabs(b.centre[axis] - c.centre[axis]) > (c.halfExtent[axis] + b.halfExtent[axis]) / divisor)
            return false;
    }

    const bool isTraffic = (m_carKind & KIND_TRAFFIC) != 0;
    const bool isPlayer = (m_carKind & KIND_PLAYER) != 0;
    // A traffic car counts as both day and night, so the side-bound rows below apply to it.
    const bool isDay = (m_carKind & (KIND_DAY | KIND_TRAFFIC)) != 0;
    const bool isNight = (m_carKind & (KIND_NIGHT | KIND_TRAFFIC)) != 0;
    const D3DXVECTOR3 at = bonus.GetPosition();
    CPCar* car = GetCar();
    auto message = [isPlayer](const char* text) {
        if (isPlayer)
            Send("game_interface", "show_message", text);
    };

    // These rows return true, so the entry leaves the list even when its sound is missing; the
    // effect itself applies only when PlaySound finds the sound.
    if (!isTraffic && name == "bonus_remont") {
        FireEffect("sparks4_remont", at);
        if (PlaySound("chik", ESoundAction::PLAY_RANGED, at))
            m_damageValue = std::max(0.0f, m_damageValue - 20.0f);
        message("remont!");
        Send("main", "update_bonus_list", "repair");
        return true;
    }
    if (!isTraffic && bonus.FindObject("glow3")) {
        FireEffect("sparks4", at);
        if (PlaySound("bonus_fast", ESoundAction::PLAY_RANGED, at)) {
            m_isThrottleCut = true;
            SetControls(0.0f, m_steering);
            m_isHeld = true;
            // The hold counts up from 2, and UpdateHold releases it once the timer passes 4, so
            // the car is released after just over 2 s of dt.
            m_holdTimer = 2.0f;
        }
        message("uskorenie!");
        Send("main", "update_bonus_list", "axel");
        return true;
    }
    if (!isTraffic && bonus.FindObject("glow2")) {
        const CPRef<CPGameObject> leftFlare = GetChild(REAR_FLARES[0]);
        // Without a left rear flare part this row does not match, and the later rows are tried.
        if (leftFlare) {
            FireEffect("sparks4red", at);
            if (PlaySound("bonus_slow", ESoundAction::PLAY_RANGED, at)) {
                ShowSlowBrake(car);
                m_isSlow = true;
                m_slowTimer = 0.0f;
            }
            message("zamedlenie!");
            Send("main", "update_bonus_list", "brake");
            return true;
        }
    }
    if (!isTraffic && bonus.FindObject("glow6")) {
        FireEffect("sparks4red", at);
        PlaySound("bonus_minus", ESoundAction::PLAY_RANGED, at);
        // The ability count never goes below 0.
        if (m_abilityCount > 0) {
            --m_abilityCount;
            Send("game_interface", "redraw_abilities", "");
        }
        message("sposobnost-1!");
        Send("main", "update_bonus_list", "minus");
        return true;
    }
    if (!isTraffic && bonus.FindObject("glow4")) {
        FireEffect("sparks4", at);
        PlaySound("bonus_plus", ESoundAction::PLAY_RANGED, at);
        const CPGameData* gameData = CPGameData::GetInstance();
        // The count rises only below the game's maximum, and not at all without game data.
        if (gameData && m_abilityCount < gameData->GetMaxAbilityCount()) {
            ++m_abilityCount;
            Send("game_interface", "redraw_abilities", "");
        }
        message("sposobnost+1!");
        Send("main", "update_bonus_list", "plus");
        return true;
    }
    const CPRef<CPPhysicData> physics = GetPhysicData();
    const float mass = physics ? physics->GetMass() : 0.0f;
    const D3DXVECTOR3 position = GetPosition();
    if (sphere && isNight) {
        // A gap of 1 s or more since the last push starts a new burst; each burst gives at most 10
        // pushes.
        if (m_clock - m_lastSphereTime >= 1.0)
            m_sphereHitCount = 0;
        if (m_sphereHitCount < 10) {
            const float speed = car ? car->GetSpeed() : 0.0f;
            // For example, speed 20 and mass 50 give 20 × 2.4 × 50 × 0.1 = 240, under the 300 cap.
            const float m = std::min(speed * 2.4f * mass * 0.1f, 300.0f);
            if (m_sphereHitCount == 0)
                m_spherePushDirection = D3DXVECTOR3(position.x - at.x, position.y - at.y, position.z);
            if (car)
                car->ApplyImpulse(position, D3DXVECTOR3(m * m_spherePushDirection.x, m * m_spherePushDirection.y,
                                                        2.0f * mass));
            m_timeBonusTimer = 4.0f;
            ++m_sphereHitCount;
            m_lastSphereTime = m_clock;
        }
        // Returns false, so the sphere stays in the list and can push again.
        return false;
    }
    if (!isTraffic && bonus.FindObject("portal_a")) {
        FireEffect("sparks4_gloom", at);
        PlaySound("enter_sumrak", ESoundAction::PLAY_RANGED, at);
        m_isGloom = true;
        m_gloomTimer = 0.0f;
        message("uron_x2!");
        CPRaceState* level = CPRaceState::GetInstance();
        // Only the car the cameras follow gets the blur and the gloom screen; any other car that
        // is not the player's own is hidden.
        if (level && level->GetPlayerCar() == this) {
            if (CPRender* render = CPRender::GetInstance()) {
                render->SetMotionBlur(1, 0.3f);
                render->SetBlurAlpha(150);
            }
            m_isGloomScreen = true;
            m_gloomScreenTimer = 0.0f;
            level->ClearEventFlag();
        } else if (!isPlayer) {
            SetVisible(false);
        }
        Send("main", "update_bonus_list", "gloom");
        return true;
    }
    if (isDay && bonus.FindObject("v_bii")) {
        if (car)
            car->ApplyImpulse(position, D3DXVECTOR3(0.0f, 0.0f, 1.5f * mass));
        if (CPhysBody* body = physics ? physics->GetRigidBody() : nullptr)
            body->SetAngularMomentum(D3DXVECTOR3(0.0f, 0.0f, 30.0f * mass));
        m_timeBonusTimer = 4.0f;
        return false;
    }
    // Locks the car and starts the hold at 0, so UpdateHold unlocks it after more than 4 s; the
    // light stays in the list.
    if (isNight && name == "light") {
        SetLocked(true);
        m_isHeld = true;
        m_holdTimer = 0.0f;
        return false;
    }
    // The halo acts at most once per 0.2 s of m_clock.
    if (isDay && name == "halo" && m_clock - m_lastHaloTime >= 0.2) {
        D3DXVECTOR3 d = at - position;
        D3DXVec3Normalize(&d, &d);
        const D3DXVECTOR3 back(0.0f, -1.0f, 0.0f);
        D3DXMATRIX turn;
        D3DXMatrixRotationZ(&turn, ClampedAcos(D3DXVec3Dot(&d, &back)) + HALF_PI);
        CPParticleEmission wall;
        wall.typeName = "wall";
        wall.position = position + d;
        D3DXVec3TransformNormal(&wall.velocity, &back, &turn);
        wall.startSize = 4.0f;
        wall.growth = 0.4f + 1.8f * Random();
        wall.lifetime = 0.5f;
        wall.isFading = true;
        EmitParticle(wall);
        D3DXVECTOR3 impulse = (position - bonus.GetVisibilityBox().centre) * 100.0f;
        // The push points away from the halo's centre at 100 per unit, capped at length 400: an
        // offset of 5 gives 500, which is scaled down to 400.
        if (D3DXVec3LengthSq(&impulse) > 160000.0f) {
            D3DXVec3Normalize(&impulse, &impulse);
            impulse *= 400.0f;
        }
        ApplyImpulse(position, impulse);
        SetTimeBonus(4.0f);
        m_lastHaloTime = m_clock;
    }
    return false;
}

void CPPlayerCar::ShowSlowBrake(CPCar* car) {
    if (car)
        car->SetBrakeLights(true);
    const CPRef<CPGameObject> leftFlare = GetChild(REAR_FLARES[0]);
    // When the left flare is hidden, both flares are hidden so the pair matches.
    if (leftFlare && !leftFlare->IsVisible()) {
        for (const char* name : REAR_FLARES) {
            if (CPRef<CPGameObject> flare = GetChild(name))
                flare->SetVisible(false);
        }
    }
}

void CPPlayerCar::UpdateGloomScreen(float dt) {
    m_gloomScreenTimer += dt;
    // After 15 s of dt the blur is restored and the level spawns its extra cars.
    if (m_gloomScreenTimer < 15.0f)
        return;
    m_isGloomScreen = false;
    if (CPRender* render = CPRender::GetInstance()) {
        render->SetMotionBlur(0, 0.0f);
        render->SetBlurAlpha(255);
    }
    if (CPRaceState* level = CPRaceState::GetInstance())
        level->SpawnExtraCars();
}

void CPPlayerCar::UpdateGloom(float dt) {
    const CPRaceState* level = CPRaceState::GetInstance();
    const CPPlayerCar* followed = level ? level->GetPlayerCar() : nullptr;
    // The car is shown only while the followed car is in the gloom, and it sparks unless it is
    // that car with a camera mode other than 0.
    if (followed && followed->IsGloom()) {
        SetVisible(true);
        if (followed != this || level->GetCameraMode() == 0)
            EmitGloomSparks();
    } else {
        SetVisible(false);
    }
    m_gloomTimer += dt;
    // After 15 s the gloom ends, and a car without the player bit is shown again.
    if (m_gloomTimer >= 15.0f) {
        m_isGloom = false;
        if (!(m_carKind & KIND_PLAYER))
            SetVisible(true);
    }
}

void CPPlayerCar::EmitGloomSparks() {
    if (g_psystems <= 0)
        return;
    // The spark count grows with g_psystems: trunc(60 / (25 / 10)) = 24 for a value of 10.
    const int count = int(std::trunc(60.0f / (25.0f / float(g_psystems))));
    const CPBoundingBox& box = GetOwnBox();
    const D3DXVECTOR3 origin = box.GetCorner(0);
    const D3DXVECTOR3 edgeX = box.GetCorner(1) - origin;
    const D3DXVECTOR3 edgeY = box.GetCorner(3) - origin;
    const D3DXVECTOR3 edgeZ = box.GetCorner(4) - origin;
    for (int i = 0; i < count; ++i) {
        const float fx = Random();
        const float fy = Random();
        const float fz = Random();
        CPParticleEmission spark;
        spark.typeName = "iskra3blue";
        // Each spark lies at a random point of the box spanned by the three edges from corner 0.
        spark.position = origin + edgeX * fx + edgeY * fy + edgeZ * fz;
        spark.startSize = 0.2f;
        spark.growth = 0.5f;
        spark.lifetime = 0.1f + 0.5f * Random();
        spark.isFading = true;
        EmitParticle(spark);
    }
}

void CPPlayerCar::UpdateSlow(float dt, CPCar* car) {
    ShowSlowBrake(car);
    m_slowTimer += dt;
    float speed = 0.0f;
    if (car) {
        const float squared = D3DXVec3LengthSq(&car->GetVelocity());
        // Near-zero squared speeds count as 0 before the square root is taken.
        speed = squared < 1e-6f ? 0.0f : std::sqrt(squared);
    }
    // The slow state ends after 4 s, or sooner when the speed drops below 10.
    if (m_slowTimer >= 4.0f || speed < 10.0f) {
        m_isSlow = false;
        const CPRef<CPGameObject> leftFlare = GetChild(REAR_FLARES[0]);
        if (car && leftFlare && !leftFlare->IsVisible())
            car->SetBrakeLights(false);
    }
}

void CPPlayerCar::UpdateHold(float dt, CPCar* car) {
    m_holdTimer += dt;
    // The hold ends once the timer passes 4 s.
    if (m_holdTimer <= 4.0f)
        return;
    SetLocked(false);
    m_isThrottleCut = false;
    m_holdTimer = 0.0f;
    m_isHeld = false;
    if (car) {
        car->SetBrakeLights(true);
        car->SetBrakeLights(false);
    }
}
