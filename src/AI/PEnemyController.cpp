/*
 * Runs one enemy unit's attacks and damage. Attach makes the controller and registers it on its
 * game object. The animation-end handler chains melee attacks, repeats fire while firing, and
 * switches the behaviour's state when fire or death animations end. Think builds a z rotation from
 * the mover's heading, then calls Strike or Shoot depending on the current animation name. All
 * shots go through Fire, which uses an installed hook or else the weapons system. TakeDamage
 * lowers health; the first time health reaches zero it pays the reward, may spawn gibs and reports
 * the death to the level scripts once.
 */
#include "AI/PEnemyController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/System/Rand.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Vehicles/PPlayerCar.h"
#include "Weapons/PWeaponsSystem.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
// The height the melee ray runs at, and how far above the player's car position the gun aims.
constexpr float MELEE_RAY_HEIGHT = 1.5f;
constexpr float AIM_HEIGHT = 0.3f;
// Cones of the spread guns, in radians.
constexpr float HMGUN_CONE = 0.1f;
constexpr float SHOTGUN_CONE = 0.4f;
// Each shotgun shot fires this many pellets, each with its own random spread.
constexpr int SHOTGUN_PELLETS = 8;
constexpr int ROCKET_CYCLE = 3;

// A function-local static, so the hook exists at first use whatever the order of static
// initialisation; one hook is shared by every controller.
CPEnemyController::FireHook& FireHookSlot() {
    static CPEnemyController::FireHook hook;
    return hook;
}

// When a hook is installed it takes the shot and the weapons system is not called; with neither,
// the shot is dropped.
void Fire(const std::string& weapon, const D3DXVECTOR3& position, const D3DXVECTOR3& direction) {
    if (const CPEnemyController::FireHook& hook = FireHookSlot()) {
        hook(weapon, position, direction);
        return;
    }
    if (CPWeaponsSystem* weapons = CPWeaponsSystem::GetInstance())
        weapons->Fire(weapon, position, direction, -1.0f, CPRef<CPGameObject>(), nullptr);
}

float Random01() { return static_cast<float>(QrRand()) / static_cast<float>(QR_RAND_MAX); }

// Transforms v as a point with the homogeneous divide, so any translation in m moves it.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// A direction within cone radians of aim: (0, 1, 0) tilted by cone x r2 and spun by 2 pi x r1
// about its axis, then turned onto aim.
D3DXVECTOR3 Spread(const D3DXVECTOR3& aim, float cone) {
    // This is (0, 1, 0) crossed with aim, perpendicular to both, so turning (0, 1, 0) by
    // acos(aim.y) about it lands exactly on aim.
    const D3DXVECTOR3 axis(aim.z, 0.0f, -aim.x);
    D3DXMATRIX onAim, spin, both;
    D3DXMatrixRotationAxis(&onAim, &axis, ClampedAcos(aim.y));
    const float r1 = Random01();
    const float r2 = Random01();
    // Roll tilts (0, 1, 0) off the y axis by cone x r2 and yaw spins that tilt round y. For
    // example, cone 0.4 and r2 0.5 give a shot 0.2 rad off aim.
    D3DXMatrixRotationYawPitchRoll(&spin, TWO_PI * r1, 0.0f, cone * r2);
    // With D3DX row vectors the left matrix applies first: first the spread about y, then the turn
    // onto aim.
    D3DXMatrixMultiply(&both, &spin, &onAim);
    return Transform(D3DXVECTOR3(0.0f, 1.0f, 0.0f), both);
}

void SendToCategory(const char* category, const char* command, const std::string& params) {
    if (CPScriptManager* scripts = CPScriptManager::GetInstance())
        scripts->SendCommandByCategory(category, command, params);
}

}  // namespace

CPEnemyController::CPEnemyController(CPGameObject* object, const SPEnemyUnit& unit, const CPRef<CPEnemyMover>& mover,
                                     const CPRef<CPEnemyBehaviour>& behaviour)
    : m_object(object), m_unit(unit), m_mover(mover), m_behaviour(behaviour) {}

// With a null object the controller is only returned, not registered; otherwise the object and the
// returned reference share it.
CPRef<CPEnemyController> CPEnemyController::Attach(CPGameObject* object, const SPEnemyUnit& unit,
                                                   const CPRef<CPEnemyMover>& mover,
                                                   const CPRef<CPEnemyBehaviour>& behaviour) {
    CPRef<CPEnemyController> controller = new CPEnemyController(object, unit, mover, behaviour);
    if (object)
        object->SetCreatureController(CPRef<CPEnemyControllerBase>(controller.Get()));
    return controller;
}

// The hook applies to every controller's shots from then on.
void CPEnemyController::SetFireHook(FireHook hook) { FireHookSlot() = std::move(hook); }

// A request with the same name is ignored unless forced; the animation-end chain forces it to
// replay fire and melee.
void CPEnemyController::UpdateAnimation(const std::string& name, bool isPlayOnce, bool isForced, int reportFrame) {
    if (name == m_animation.name && !isForced)
        return;
    // A fresh request drops the loopCount and reportFrame of a previous play-once request. A
    // looping request keeps SPAnimationRequest's defaults.
    m_animation = SPAnimationRequest();
    m_animation.name = name;
    if (isPlayOnce) {
        m_animation.loopCount = 1;
        m_animation.reportFrame = reportFrame;
    }
    if (m_object)
        m_object->StartAnimation(m_animation, false);
}

void CPEnemyController::EnterState(int key) {
    if (m_behaviour)
        m_behaviour->EnterState(key);
}

void CPEnemyController::OnAnimationEnd() {
    // Copied: the requests below replace the current one.
    const std::string ended = m_animation.name;
    if (ended == "melee1" || ended == "melee2") {
        // No attack to choose from ends the chain; only two attacks exist.
        const int count = std::min(m_unit.meleeCount, 2);
        if (count > 0) {
            // Example: meleeCount 3 gives count 2, so attack is 0 or 1 and melee[attack] supplies
            // the report frame.
            const int attack = QrRand() % count;
            m_chosenMelee = attack == 0 ? "melee1" : "melee2";
            UpdateAnimation(m_chosenMelee, true, true, m_unit.melee[attack].reportFrame);
            if (m_behaviour)
                m_behaviour->Notify();
        }
    } else if (ended == "fire") {
        // Fire repeats only while m_isFiring, which turns true when fire_in ends and false when
        // fire_out ends.
        if (m_isFiring) {
            UpdateAnimation("fire", true, true, m_unit.fireReportFrame);
            if (m_behaviour)
                m_behaviour->Notify();
        }
    } else if (ended == "fire_in") {
        UpdateAnimation("fire", true, true, m_unit.fireReportFrame);
        m_isFiring = true;
    } else if (ended == "fire_out") {
        EnterState(CPEnemyBehaviour::STATE_AFTER_FIRE);
        m_isFiring = false;
    } else if (ended == "death1" || ended == "death2") {
        if (m_object)
            m_object->SetCollisionEnabled(false);
        m_isAlive = false;
    }
    // The end of any animation, listed or not, frees the animation slot.
    m_isAnimationBusy = false;
}

void CPEnemyController::Think() {
    const CPRaceState* level = CPRaceState::GetInstance();
    const CPPlayerCar* player = level ? level->GetPlayerCar() : nullptr;
    if (!player || !m_mover)
        return;

    // Face the way the unit walks: the signed angle about z from the model's own direction.
    const D3DXVECTOR2 heading2 = m_mover->GetHeading();
    const D3DXVECTOR3 heading = Unit(D3DXVECTOR3(heading2.x, heading2.y, 0.0f));
    const D3DXVECTOR3& reference = m_unit.referenceDirection;
    const float cosine = D3DXVec3Dot(&heading, &reference);
    float angle = std::fabs(cosine) >= 0.0001f ? ClampedAcos(cosine) : 0.0f;
    // The z of reference x heading gives the sign: negative means heading lies clockwise of the
    // reference.
    if (reference.x * heading.y - reference.y * heading.x < 0.0f)
        angle = -angle;
    D3DXMATRIX rotation;
    // This rotation turns the unit's melee offsets, push directions and muzzle offset from model
    // space into world space.
    D3DXMatrixRotationZ(&rotation, angle);
    const D3DXVECTOR3 unit = m_mover->GetPosition();
    const D3DXVECTOR3& target = player->GetPosition();
    const D3DXVECTOR3 toPlayer = Unit(target - unit);

    // The animation name, not the behaviour's state, picks the action; other animations attack
    // with nothing.
    if (m_animation.name == "melee1")
        Strike(0, rotation, unit, toPlayer);
    else if (m_animation.name == "melee2")
        Strike(1, rotation, unit, toPlayer);
    else if (m_animation.name == "fire")
        Shoot(rotation, unit, target);
}

// The ray runs flat at MELEE_RAY_HEIGHT towards the player and skips the unit's own object. Its
// length is the attack's reach; only a hit on the player car lands the blow.
void CPEnemyController::Strike(int attack, const D3DXMATRIX& rotation, const D3DXVECTOR3& unit,
                               const D3DXVECTOR3& toPlayer) {
    const SPMeleeAttack& melee = m_unit.melee[attack];
    const CPRaceState* level = CPRaceState::GetInstance();
    // Think has already checked the level and the player car before calling here.
    CPPlayerCar* player = level->GetPlayerCar();

    CPRayQuery query;
    query.ignoredObject = m_object;
    query.origin = D3DXVECTOR3(unit.x, unit.y, MELEE_RAY_HEIGHT);
    query.direction = Unit(D3DXVECTOR3(toPlayer.x, toPlayer.y, 0.0f));
    // Example: offset (1, 2, 2) gives a reach of 3.
    query.distance = D3DXVec3Length(&melee.offset);
    level->CrossInterfaceRay(query);

    const D3DXVECTOR3 strike = Transform(melee.offset, rotation) + unit;
    const D3DXVECTOR3 push = Transform(melee.direction, rotation);

    // An exploding unit's first attack explodes at the strike point whether the ray hit or not,
    // then dies and reports; ReportDeath sends at most once.
    if (attack == 0 && m_unit.weapon == "explosion") {
        Fire("rocket_exp2", strike, toPlayer);
        EnterState(CPEnemyBehaviour::STATE_DEAD);
        ReportDeath();
        return;
    }
    if (query.hitObject.Get() != player)
        return;

    if (CNAudio* audio = CNAudio::GetInstance()) {
        if (CPRef<CNSound> sound = audio->GetSound(m_unit.sounds[attack == 0 ? "hit1" : "hit2"])) {
            // A sound still playing is stopped and rewound, so each blow's sound starts from the
            // beginning.
            if (sound->IsPlaying()) {
                sound->Stop();
                sound->Rewind();
            }
            sound->Play(0, 0);
        }
    }
    if (const CPRef<CPPhysicData> physics = player->GetPhysicData())
        if (CPhysBody* body = physics->GetRigidBody())
            body->ApplyImpulse(push * melee.impulse, strike);
    static_cast<CPGameObject*>(player)->Damage(strike, strike, melee.damage, nullptr, false);
}

void CPEnemyController::Shoot(const D3DXMATRIX& rotation, const D3DXVECTOR3& unit, const D3DXVECTOR3& player) {
    const D3DXVECTOR3 muzzle = Transform(m_unit.muzzleOffset, rotation) + unit;
    // The aim goes from the rotated muzzle to AIM_HEIGHT above the player's position.
    const D3DXVECTOR3 aim =
        Unit(D3DXVECTOR3(player.x - muzzle.x, player.y - muzzle.y, player.z + AIM_HEIGHT - muzzle.z));
    const std::string& weapon = m_unit.weapon;
    // A weapon name not listed below fires nothing.
    if (weapon == "mgun" || weapon == "lgun") {
        Fire("trasser21", muzzle, aim);
    } else if (weapon == "plasma") {
        Fire("plazma_shot2", muzzle, aim);
    } else if (weapon == "rocket") {
        // Two plasma shots, then a rocket or a third plasma shot.
        if (++m_rocketCounter == ROCKET_CYCLE) {
            Fire(QrRand() % 2 == 0 ? "srocket2" : "plazma_shot2", muzzle, aim);
            m_rocketCounter = 0;
        } else {
            Fire("plazma_shot2", muzzle, aim);
        }
    } else if (weapon == "hmgun") {
        Fire("trasser22", muzzle, Spread(aim, HMGUN_CONE));
    } else if (weapon == "shotgun") {
        for (int i = 0; i < SHOTGUN_PELLETS; ++i)
            Fire("trasser23", muzzle, Spread(aim, SHOTGUN_CONE));
    }
}

void CPEnemyController::Damage(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float amount,
                               CPGameObject* source, bool isSilent) {
    // Any non-null source suppresses the hit effect; isSilent is passed on as isSpecial.
    TakeDamage(point, direction, amount, source != nullptr, isSilent);
}

void CPEnemyController::TakeDamage(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float amount,
                                   bool isNoEffect, bool isSpecial) {
    // Ignoring units neither lose health nor die; m_isHit stays unchanged too.
    if (m_unit.isIgnoringDamage)
        return;
    if (m_object)
        if (const CPRef<CPPhysicData> physics = m_object->GetPhysicData())
            physics->SetForced(false);
    m_isHit = true;
    // Special damage hurts only units whose hit effect is oil1. m_isHit is set in either case.
    if (!isSpecial || m_unit.hitEffect == "oil1") {
        m_unit.health -= amount;
        if (!isNoEffect)
            Fire(m_unit.hitEffect, point, -direction * amount);
    }
    if (m_unit.health > 0.0f)
        return;

    // The reward, kill count, gibs and report happen once; each later hit at zero health only
    // re-enters STATE_DEAD.
    if (!m_isDeathHandled) {
        if (CPGameData* gameData = CPGameData::GetInstance()) {
            gameData->SetMoney(gameData->GetMoney() + static_cast<float>(m_unit.reward));
            gameData->SetKillCount(gameData->GetKillCount() + 1);
        }
        if (m_unit.isGibbing && m_unit.hitEffect == "blood1" && m_object) {
            m_object->SetVisible(false);
            const D3DXVECTOR3 from = m_object->GetPosition() + D3DXVECTOR3(0.0f, 0.0f, m_unit.gibHeight);
            // Between 5 and 9 gibs, each sent in a direction from three random angles.
            const int count = QrRand() % 5 + 5;
            for (int i = 0; i < count; ++i) {
                const float yaw = TWO_PI * Random01();
                const float pitch = TWO_PI * Random01();
                const float roll = TWO_PI * Random01();
                D3DXMATRIX turn;
                D3DXMatrixRotationYawPitchRoll(&turn, yaw, pitch, roll);
                const D3DXVECTOR3 direction = Transform(D3DXVECTOR3(0.0f, 0.0f, 1.0f), turn);
                Fire(QrRand() % 2 == 0 ? "gib2" : "gib1", from, direction);
            }
        }
        ReportDeath();
    }
    m_isDeathHandled = true;
    EnterState(CPEnemyBehaviour::STATE_DEAD);
}

void CPEnemyController::ReportDeath() {
    // No report is sent for units with death reports off, nor after the first report.
    if (m_unit.isDeathReportOff || m_isDeathReported)
        return;
    const D3DXVECTOR3 at = m_object ? m_object->GetPosition() : D3DXVECTOR3();
    // The process keeps the C numeric locale: the decimals are points.
    char position[96];
    // Example: a unit named u at (1, 2.5, 0) sends "u,1.00,2.50,0.00". Without an object the
    // position is the zero vector.
    std::snprintf(position, sizeof(position), ",%.2f,%.2f,%.2f", static_cast<double>(at.x),
                  static_cast<double>(at.y), static_cast<double>(at.z));
    SendToCategory("level", "enemy_death", m_unit.unitName + position);
    m_isDeathReported = true;
}

// Bleeding here means gibbing at death. TakeDamage gibs only when this flag is set and the hit
// effect is blood1.
void CPEnemyController::SetBleeding(bool isBleeding) { m_unit.isGibbing = isBleeding; }
