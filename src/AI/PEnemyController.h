#pragma once
#include <functional>
#include <map>
#include <string>

#include "AI/PEnemyBehaviour.h"
#include "Core/Base/PEnemyControllerBase.h"
#include "Core/Base/PRef.h"
#include "Core/GameObject/PRepresentation.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;

// Where an enemy unit stands and which way it walks; the controller reads both at each strike
// and shot.
class CPEnemyMover : public CPObject {
public:
    // The horizontal heading (need not be of unit length).
    virtual D3DXVECTOR2 GetHeading() const = 0;
    virtual D3DXVECTOR3 GetPosition() const = 0;
};

// One melee attack, in the unit's reference frame (the frame its model faces when unrotated).
struct SPMeleeAttack {
    // The animation frame of the strike.
    int reportFrame = -1;
    // The strike point from the unit; its length is the reach.
    D3DXVECTOR3 offset;
    // The direction of the push the player's car takes.
    D3DXVECTOR3 direction;
    float impulse = 0.0f;
    float damage = 0.0f;
};

// What an enemy unit is: everything the controller is made from.
struct SPEnemyUnit {
    // The unit direction the model faces when unrotated.
    D3DXVECTOR3 referenceDirection = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    float health = 100.0f;
    // Money the player gets for the kill.
    int reward = 0;
    // Added to the position's z for the gibs.
    float gibHeight = 0.0f;
    // The weapon fired as the unit's hit effect: "blood1" units burst into gibs, "oil1" units are
    // the only ones special damage hurts.
    std::string hitEffect;
    // "mgun", "lgun", "hmgun", "shotgun", "plasma", "rocket", or "explosion" for a unit that
    // blows itself up at its first strike; any other name fires nothing.
    std::string weapon;
    // The first field of the unit's "enemy_death" report.
    std::string unitName;
    // Sound events ("hit1", "hit2") to names of the sound table.
    std::map<std::string, std::string> sounds;
    // 0 to 2: how many of the melee attacks the unit chooses from.
    int meleeCount = 0;
    SPMeleeAttack melee[2];
    int fireReportFrame = -1;
    D3DXVECTOR3 muzzleOffset;
    bool isIgnoringDamage = false;
    bool isDeathReportOff = false;
    // Bursts into gibs at death ("blood1" units only); bleeding sets it too.
    bool isGibbing = false;
};

// The brain of a walking or standing enemy unit with melee attacks, a gun and a death
// animation, carried by a game object (Attach links it through the object's creature hooks).
// The object's animation ends run the unit's animation chains (melee to melee, "fire_in" to
// "fire" to "fire_out"); its report frames are the strikes and shots; its damage is the unit's.
// The level (CPRaceState) gives the player's car it attacks; without a level or player's car a
// strike or shot does nothing.
//
// The controller holds its object without a count: the object owns it.
class CPEnemyController : public CPEnemyControllerBase {
public:
    // Everything the unit fires (shots, its hit effect, gibs, its own explosion): weapon,
    // position, direction. The default fires through CPWeaponsSystem::Fire with value -1 and no
    // owner or target.
    using FireHook = std::function<void(const std::string& weapon, const D3DXVECTOR3& position,
                                        const D3DXVECTOR3& direction)>;

    // mover and behaviour may be empty: a unit without a mover neither strikes nor shoots, one
    // without a behaviour changes no state. A melee count outside 0 to 2 counts as the nearest.
    CPEnemyController(CPGameObject* object, const SPEnemyUnit& unit, const CPRef<CPEnemyMover>& mover,
                      const CPRef<CPEnemyBehaviour>& behaviour);
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPEnemyController"; }

    // A new controller, made the object's creature controller.
    static CPRef<CPEnemyController> Attach(CPGameObject* object, const SPEnemyUnit& unit,
                                           const CPRef<CPEnemyMover>& mover,
                                           const CPRef<CPEnemyBehaviour>& behaviour);
    // Null restores the default.
    static void SetFireHook(FireHook hook);

    // Starts the named animation on the object unless it is the current one and the request is
    // not forced: speed 1, endless and without a report, or with isPlayOnce one loop reporting
    // at reportFrame.
    void UpdateAnimation(const std::string& name, bool isPlayOnce, bool isForced, int reportFrame);
    // By the name of the animation that ended: the next melee attack at random, the next shot of
    // a burst, the end of a burst, or the end of dying (the body no longer collides).
    void OnAnimationEnd() override;
    // The report frame of the current animation: a melee strike at the player's car, the unit's
    // explosion, or a shot.
    void Think() override;
    // From the object's damage: a source counts as no effect, a silent damage as special (the
    // variant explosions' kind). See TakeDamage.
    void Damage(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float amount, CPGameObject* source,
                bool isSilent) override;
    // Unless damage is ignored: the body's force flag clears and the hit flag sets; the damage
    // counts (special damage only for "oil1" units), firing the hit effect unless isNoEffect. At
    // the first death the player gets the reward ("change_money" to "gamemenu") and a kill, a
    // gibbing "blood1" unit hides and bursts into 5 to 9 gibs, and "enemy_death" goes to the
    // category "level" once. Every hit at or below 0 health enters state 4.
    void TakeDamage(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float amount, bool isNoEffect,
                    bool isSpecial);
    // Sets the gib flag.
    void SetBleeding(bool isBleeding) override;

    float GetHealth() const { return m_unit.health; }
    const SPAnimationRequest& GetAnimation() const { return m_animation; }
    const std::string& GetChosenMelee() const { return m_chosenMelee; }
    bool IsFiring() const { return m_isFiring; }
    int GetRocketCounter() const { return m_rocketCounter; }
    bool IsAlive() const { return m_isAlive; }
    bool IsHit() const { return m_isHit; }
    void SetHit(bool isHit) { m_isHit = isHit; }
    bool IsAnimationBusy() const { return m_isAnimationBusy; }
    void SetAnimationBusy(bool isBusy) { m_isAnimationBusy = isBusy; }
    bool IsDeathHandled() const { return m_isDeathHandled; }
    bool IsDeathReported() const { return m_isDeathReported; }
    bool IsGibbing() const { return m_unit.isGibbing; }
    void SetIgnoringDamage(bool isIgnoring) { m_unit.isIgnoringDamage = isIgnoring; }
    void SetDeathReportOff(bool isOff) { m_unit.isDeathReportOff = isOff; }
    CPEnemyBehaviour* GetBehaviour() const { return m_behaviour.Get(); }

private:
    void EnterState(int key);
    // "name,x,y,z" of the object's position, to the category "level" unless reported already or
    // the report is off.
    void ReportDeath();
    // A melee strike (attack 0 or 1) from U towards the player's car at P, with the rotation R.
    void Strike(int attack, const D3DXMATRIX& rotation, const D3DXVECTOR3& unit, const D3DXVECTOR3& toPlayer);
    void Shoot(const D3DXMATRIX& rotation, const D3DXVECTOR3& unit, const D3DXVECTOR3& player);

    CPGameObject* m_object;
    SPEnemyUnit m_unit;
    CPRef<CPEnemyMover> m_mover;
    CPRef<CPEnemyBehaviour> m_behaviour;
    SPAnimationRequest m_animation;
    std::string m_chosenMelee;
    bool m_isFiring = false;
    int m_rocketCounter = 0;
    bool m_isHit = false;
    bool m_isAlive = true;
    bool m_isAnimationBusy = false;
    bool m_isDeathHandled = false;
    bool m_isDeathReported = false;
};
