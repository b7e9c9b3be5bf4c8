/*
 * Chooses, aims and fires the car's current weapon and applies flame damage. SelectWeapon reads
 * the bought car setup at m_weaponIndex, shows that weapon model, caches its stats record, flares
 * and firing kind, then calls UpdateWeapon. UpdateWeapon takes an aim point and an optional
 * target. It runs due flame ticks, spins the heavy gun barrel, aims through AimWeapon and calls
 * FireShot once the countdown has run out and the ammunition covers the cost. Flame particles
 * report what they touch through OnFlameParticle into m_flameHitSet, which the next UpdateWeapon
 * uses and clears.
 */
#include "Vehicles/PPlayerCar.h"

#include <algorithm>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PParticleEmission.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCarDetail.h"
#include "Vehicles/PWeaponLauncher.h"

using namespace PlayerCarDetail;

namespace {

// The direction of (0, 1, 0) turned by u c about Z and u' 2 pi about Y, then carried onto dir.
D3DXVECTOR3 Cone(const D3DXVECTOR3& dir, float angle) {
    // Turning up about Z tilts it off the Y axis by 0 to angle, and the turn about Y keeps that
    // tilt. The result therefore lies within angle of dir: with 0.4 it is at most 0.4 rad off.
    const float roll = Random() * angle;
    const float yaw = Random() * 2.0f * PI;
    D3DXMATRIX turnZ, turnY, spread;
    D3DXMatrixRotationZ(&turnZ, roll);
    D3DXMatrixRotationY(&turnY, yaw);
    D3DXMatrixMultiply(&spread, &turnZ, &turnY);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 v;
    D3DXVec3TransformNormal(&v, &up, &spread);

    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &dir);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &up, &unit);
    D3DXMATRIX onto;
    // With dir parallel to up the cross product vanishes: pointing along -Y needs a half turn,
    // along +Y no turn.
    if (D3DXVec3LengthSq(&axis) > 1e-12f) {
        D3DXMatrixRotationAxis(&onto, &axis, ClampedAcos(D3DXVec3Dot(&up, &unit)));
    } else if (unit.y < 0.0f) {
        D3DXMatrixRotationZ(&onto, PI);
    } else {
        D3DXMatrixIdentity(&onto);
    }
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &onto);
    return out;
}

}  // namespace

namespace {

// Values that FiringKindOf returns and m_firingKind holds; FireShot switches on them.
enum EFiringKind {
    KIND_GUN = 0,
    KIND_TWIN_GUN = 1,
    KIND_HEAVY_GUN = 2,
    KIND_SMALL_ROCKETS = 3,
    KIND_ROCKETS = 4,
    KIND_PLASMA = 5,
    KIND_SHOTGUN = 6,
    KIND_GAUSS = 7,
    KIND_FLAMES = 8,
    KIND_NONE = 9,
};

}  // namespace

// Exact, case-sensitive match against the table. An unknown or empty name gives KIND_NONE, which
// never fires. Both mgun and mgun2x map to the single gun.
int CPPlayerCar::FiringKindOf(const std::string& weaponName) {
    static const struct {
        const char* name;
        int kind;
    } KINDS[] = {
        {"lgun", KIND_GUN},           {"ssrlauncher", KIND_SMALL_ROCKETS}, {"plasma", KIND_PLASMA},
        {"lgun2x", KIND_TWIN_GUN},    {"hmgun", KIND_HEAVY_GUN},          {"shotgun", KIND_SHOTGUN},
        {"mgun", KIND_GUN},           {"mgun2x", KIND_GUN},               {"gauss", KIND_GAUSS},
        {"rlauncher", KIND_ROCKETS},  {"autoshotgun", KIND_SHOTGUN},      {"firethrower", KIND_FLAMES},
    };
    for (const auto& entry : KINDS) {
        if (weaponName == entry.name)
            return entry.kind;
    }
    return KIND_NONE;
}

// Does nothing while dead. A negative index hides the model but keeps the name, record and flares
// as they were.
void CPPlayerCar::SelectWeapon() {
    if (m_isDead)
        return;
    if (m_weaponModel)
        m_weaponModel->SetVisible(false);
    if (m_weaponIndex >= 0) {
        CPGameData* gameData = CPGameData::GetInstance();
        m_weaponName.clear();
        if (gameData && m_weaponIndex < WEAPON_SLOTS) {
            const CPCarSetup& setup = gameData->GetBoughtCarSetup();
            // The slot index picks weapon1 to weapon3 of the bought setup; an index at or past
            // WEAPON_SLOTS leaves the name empty.
            const std::string* names[WEAPON_SLOTS] = {&setup.weapon1, &setup.weapon2, &setup.weapon3};
            m_weaponName = *names[m_weaponIndex];
        }
        m_weaponModel = m_weaponName.empty() ? nullptr : FindObject(m_weaponName);
        if (m_weaponModel)
            m_weaponModel->SetVisible(true);
        // A name missing from the weapon table keeps the previous weapon's record.
        if (const CPWeaponInfo* record = gameData ? gameData->GetWeapons().Find(m_weaponName) : nullptr)
            m_weaponRecord = *record;
        const std::string flareName = "flare_" + m_weaponName;
        // Flares are looked up as flare_<name> and its _01 to _03 variants, and all start hidden.
        const std::string flareNames[4] = {flareName, flareName + "_01", flareName + "_02", flareName + "_03"};
        for (int i = 0; i < 4; ++i) {
            m_flares[i] = FindObject(flareNames[i]);
            if (m_flares[i])
                m_flares[i]->SetVisible(false);
        }
        // Starting at 3 makes the first FireShot wrap round to flare 0.
        m_flareIndex = 3;
        m_firingKind = FiringKindOf(m_weaponName);
        // Negative ammunition blocks firing for this weapon.
        if (m_weaponModel && m_weaponIndex < WEAPON_SLOTS && m_ammunition[m_weaponIndex] < 0.0f)
            m_isFireBlocked = true;
    }
    UpdateWeapon(m_aimPoint, nullptr);
}

// Does nothing while dead; with no model it only stores the aim point.
void CPPlayerCar::UpdateWeapon(const D3DXVECTOR3& aim, const CPRef<CPGameObject>& target) {
    if (m_isDead)
        return;
    m_aimPoint = aim;
    if (!m_weaponModel)
        return;
    // The weapon's rate and the flames' ticks count the world's time: a slow machine's long
    // frame would fire and burn faster than the race goes.
    const float dt = CPPhysics::GetWorldFrameTime();

    if (m_firingKind == KIND_FLAMES) {
        m_shotTimer -= dt;
        // At most MAX_FLAME_TICKS ticks run per call. Each tick hits every object in m_flameHitSet
        // with the record's fourth stat, sets it alight and adds FLAME_TICK back to the timer.
        for (int ticks = 0; m_shotTimer <= 0.0f && ticks < MAX_FLAME_TICKS; ++ticks) {
            for (const CPRef<CPGameObject>& object : m_flameHitSet) {
                const D3DXVECTOR3 at = object->GetPosition();
                object->Damage(at, at - GetPosition(), float(m_weaponRecord.stats[3]), nullptr, false);
                object->AttachFlame(1);
            }
            m_shotTimer += FLAME_TICK;
        }
        // Past about 4e6 s a tick no longer changes the float: what is still due is dropped, as
        // is a time that is not a number, and the next tick falls due a whole tick later.
        if (!(m_shotTimer > 0.0f))
            m_shotTimer = FLAME_TICK;
    }
    // What flames touched counts only for a tick that falls due in the next call.
    m_flameHitSet.clear();

    if (m_firingKind == KIND_HEAVY_GUN && m_isFireRequested) {
        // The barrel turns 10.5 rad per second of world time while firing is requested.
        m_barrelAngle += dt * 10.5f;
        if (const CPRef<CPGameObject> barrel = m_weaponModel->FindObject("stvol")) {
            D3DXQUATERNION spin;
            const D3DXVECTOR3 axis(0.0f, 1.0f, 0.0f);
            D3DXQuaternionRotationAxis(&spin, &axis, m_barrelAngle);
            barrel->SetRotation(spin);
        }
    }

    float elevation = 0.0f;
    const D3DXVECTOR3 aimDirection = AimWeapon(aim, target, &elevation);

    // Between shots the countdown runs down; a shot needs it below 0.
    m_fireCountdown -= dt;
    // The countdown keeps running down even while the weapon is blocked or not requested.
    if (m_isFireBlocked || !m_isFireRequested || m_fireCountdown >= 0.0f)
        return;
    if (m_weaponIndex < 0 || m_weaponIndex >= WEAPON_SLOTS)
        return;
    float& ammunition = m_ammunition[m_weaponIndex];
    // Second number over the magazine (seventh): a record without a magazine or a fire rate
    // (eighth) cannot fire, and costs nothing.
    const float pellets = float(m_weaponRecord.stats[0]);
    const float magazine = float(m_weaponRecord.stats[5]);
    const float rate = float(m_weaponRecord.stats[6]);
    // Example: one pellet, magazine 50 and factor 1 give a cost of 0.02 per shot. With 0.03 left
    // the shot fires and 0.01 remains, which is below 0.02, so firing is blocked. Rate 10 with
    // factor 1 sets the countdown to 0.1 s.
    const bool isUsable = magazine * m_ammunitionFactor != 0.0f && m_fireRateFactor * rate != 0.0f;
    const float cost = isUsable ? pellets / (magazine * m_ammunitionFactor) : 0.0f;
    float left = ammunition - cost;
    if (isUsable && m_firingKind != KIND_NONE && ammunition >= cost) {
        FireShot(aimDirection, elevation);
        m_fireCountdown = 1.0f / (m_fireRateFactor * rate);
        ammunition -= cost;
        left = ammunition;
    }
    // Also blocks when no shot fired and the stock is already short of one cost.
    if (left < cost)
        m_isFireBlocked = true;
    // Sent on every attempt that gets past the checks above, whether or not a shot fired.
    Send("gamemenu", "update_game_interface", "");
}

// Turns the weapon model about Z toward the aim point, measured from the car's -Y axis. The sign
// of the 2D cross product picks the turn's direction. Returns the aim vector from the weapon's
// world position. Its vertical part points at mid-height of the target's box when the target has a
// rigid body, and is zero otherwise.
D3DXVECTOR3 CPPlayerCar::AimWeapon(const D3DXVECTOR3& aim, const CPRef<CPGameObject>& target, float* elevation) {
    const CPRef<CPPhysicData> targetPhysics = target ? target->GetPhysicData() : nullptr;
    const bool hasTarget = targetPhysics && targetPhysics->GetRigidBody();
    const D3DXMATRIX& world = GetWorldMatrix();
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &m_weaponModel->GetPosition(), &world);
    const D3DXVECTOR3 back(0.0f, -1.0f, 0.0f);
    D3DXVECTOR3 f;
    D3DXVec3TransformNormal(&f, &back, &world);
    D3DXVECTOR3 a = aim - p;
    if (hasTarget) {
        const CPBoundingBox& box = target->GetOwnBox();
        a.z = (box.GetMin().z + box.GetMax().z) * 0.5f - p.z;
    }
    D3DXVECTOR2 h(a.x, a.y);
    D3DXVECTOR2 forward(f.x, f.y);
    const float horizontal = D3DXVec2Length(&h);
    D3DXVec2Normalize(&h, &h);
    D3DXVec2Normalize(&forward, &forward);
    float yaw = ClampedAcos(h.x * forward.x + h.y * forward.y);
    if (h.x * forward.y - h.y * forward.x > 0.0f)
        yaw = -yaw;
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, yaw);
    if (m_firingKind == KIND_ROCKETS) {
        // The high-angle solution of the range equation for a launch speed of 17 and g = 9.8.
        const float s = std::min(1.0f, 9.8f * horizontal / 289.0f);
        *elevation = HALF_PI - ClampedAsin(s) / 2.0f;
        D3DXMATRIX pitch;
        D3DXMatrixRotationX(&pitch, -*elevation);
        D3DXMatrixMultiply(&turn, &pitch, &turn);
    }
    D3DXQUATERNION rotation;
    D3DXQuaternionRotationMatrix(&rotation, &turn);
    m_weaponModel->SetRotation(rotation);
    m_weaponModel->UpdateTransforms();
    if (!hasTarget)
        a.z = 0.0f;
    return a;
}

// Hides the current flare and shows the next in the cycle 0 to 3. The muzzle is that flare's world
// position, or the weapon's when the flare is missing.
void CPPlayerCar::FireShot(const D3DXVECTOR3& aimDirection, float elevation) {
    if (m_flares[m_flareIndex])
        m_flares[m_flareIndex]->SetVisible(false);
    m_flareIndex = m_flareIndex >= 3 ? 0 : m_flareIndex + 1;
    CPGameObject* flare = m_flares[m_flareIndex].Get();
    if (flare)
        flare->SetVisible(true);
    const D3DXVECTOR3 muzzle = flare ? WorldPosition(*flare) : WorldPosition(*m_weaponModel);
    D3DXVECTOR3 dir;
    D3DXVec3Normalize(&dir, &aimDirection);

    const CPCar* car = GetCar();
    // The car's speed is stored at each shot and passed by address to the launcher, with the
    // record's fourth stat as the shot value.
    m_shotSpeed = car ? car->GetSpeed() : 0.0f;
    const float value = float(m_weaponRecord.stats[3]);
    CPWeaponLauncher* launcher = CPWeaponLauncher::GetInstance();
    auto fire = [&](const char* name, const D3DXVECTOR3& at, const D3DXVECTOR3& direction,
                    const CPRef<CPGameObject>& owner) {
        if (launcher)
            launcher->Fire(name, at, direction, value, owner, &m_shotSpeed);
    };
    switch (m_firingKind) {
    case KIND_GUN:
    case KIND_TWIN_GUN:
        fire("trasser11", muzzle, dir, m_weaponModel);
        SpawnShellCasing(m_weaponModel.Get());
        break;
    case KIND_HEAVY_GUN:
        fire("trasser12", muzzle, Cone(dir, 0.1f), m_weaponModel);
        SpawnShellCasing(m_weaponModel.Get());
        break;
    case KIND_SMALL_ROCKETS:
        fire("srocket1", muzzle, dir, m_weaponModel);
        break;
    case KIND_GAUSS:
        fire("gauss1", muzzle, dir, m_weaponModel);
        break;
    case KIND_ROCKETS:
        // The rocket's direction carries the elevation angle in place of its z.
        fire("rocket1", muzzle, D3DXVECTOR3(dir.x, dir.y, elevation), m_weaponModel);
        break;
    case KIND_PLASMA:
        // The plasma shot starts at its owner, the flare shown.
        fire("plazma", D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f), m_flares[m_flareIndex]);
        break;
    // Fires as many pellets as the record's first stat. The aim is lowered to z = -0.2, and each
    // pellet gets its own spread of up to 0.4 rad and its own casing.
    case KIND_SHOTGUN: {
        dir.z = -0.2f;
        const int pellets = int(m_weaponRecord.stats[0]);
        for (int i = 0; i < pellets; ++i) {
            fire("trasser13", muzzle, Cone(dir, 0.4f), m_weaponModel);
            SpawnShellCasing(m_weaponModel.Get());
        }
        break;
    }
    case KIND_FLAMES:
        EmitFlame(muzzle, dir);
        break;
    default:
        break;
    }
}

// Sends one flame particle at 14 along dir, jittered by up to 0.1 rad in yaw, pitch and roll,
// living 0.8 to 1.1 s. OnFlameParticle is its callback, with this car as owner.
void CPPlayerCar::EmitFlame(const D3DXVECTOR3& muzzle, const D3DXVECTOR3& dir) {
    const float yaw = Random() * 0.2f - 0.1f;
    const float pitch = Random() * 0.2f - 0.1f;
    const float roll = Random() * 0.2f - 0.1f;
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, yaw, pitch, roll);
    CPParticleEmission flame;
    flame.typeName = "firethrower";
    flame.position = muzzle;
    const D3DXVECTOR3 velocity = dir * 14.0f;
    D3DXVec3TransformNormal(&flame.velocity, &velocity, &turn);
    flame.lifetime = 0.8f + 0.3f * Random();
    flame.callback = &CPPlayerCar::OnFlameParticle;
    flame.callbackOwner = CPRef<CPObject>(this);
    EmitParticle(flame);
}

// Does nothing when the owner is not a player car or there is no level. An object hit along the
// ray from the emission point, or any other object within the particle's size, goes into the
// owner's m_flameHitSet. The particle's age is then set to 1000, past any lifetime EmitFlame
// gives. The owning car is never added, and the damage waits for UpdateWeapon's flame ticks.
void CPPlayerCar::OnFlameParticle(CPObject* owner, SPParticle* particle) {
    auto* car = dynamic_cast<CPPlayerCar*>(owner);
    CPRaceState* level = CPRaceState::GetInstance();
    if (!car || !level)
        return;
    CPGameObjectSet near;
    level->CollectObjectsInRange(particle->position, particle->size, near);

    const D3DXVECTOR3 path = particle->position - particle->emittedAt;
    const float length = D3DXVec3Length(&path);
    // A particle still at its emission point has no ray to cast.
    if (length > 0.0f) {
        CPRayQuery query;
        query.origin = particle->emittedAt;
        query.direction = path / length;
        query.distance = length;
        query.ignoredObject = CPRef<CPGameObject>(car);
        if (level->CrossInterfaceRay(query) && query.hitObject) {
            car->m_flameHitSet.insert(query.hitObject);
            particle->age = 1000.0f;
        }
    }
    bool isTouching = false;
    for (const CPRef<CPGameObject>& object : near) {
        if (object.Get() == car)
            continue;
        car->m_flameHitSet.insert(object);
        isTouching = true;
    }
    if (isTouching)
        particle->age = 1000.0f;
}
