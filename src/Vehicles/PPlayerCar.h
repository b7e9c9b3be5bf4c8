#pragma once
#include <functional>
#include <limits>
#include <string>

#include "Core/GameObject/PGameObject.h"
#include "Level/Data/PGameObjectSet.h"
#include "Level/Data/PShopCatalogue.h"
#include "Platform/Math/D3DXTypes.h"

class CPCar;
class CPPerspectiveCamera;
class CPRenderBlock;
struct SPParticle;

// The game object of one car of a race: the player's car and every computer car alike. The
// level loader copies the car's model into it, gives it a physics body and a vehicle (CPCar,
// through CPPhysics::CreateVehicle) and places it; the player's scripts and the computer drivers
// drive it only through the control operations here, which hold the controls until the car's
// update hands them to the vehicle.
//
// A locked car ignores steering, throttle, brake and nitro, and its vehicle's wheels brake. The
// throttle cut only forces the throttle to 0 and leaves the rest working.
class CPPlayerCar : public CPGameObject {
public:
    // Side bits (SetCarKind).
    static constexpr int KIND_DAY = 1;       // a faction
    static constexpr int KIND_NIGHT = 2;     // the other faction
    static constexpr int KIND_TRAFFIC = 4;   // default engine sounds, no bonuses
    static constexpr int KIND_PLAYER = 8;    // the player's own car
    static constexpr int WEAPON_SLOTS = 3;
    // Seconds between two damage ticks of the flame weapon.
    static constexpr float FLAME_TICK = 0.2f;
    // The most flame ticks one weapon update takes (two seconds); the time beyond them is
    // dropped. A backstop: the world moves less than a tick's time a frame.
    static constexpr int MAX_FLAME_TICKS = 10;

    // What PlaySound does with a named sound of the sound table: PLAY places it (with zero
    // velocity), restarts it when it plays and plays it once; PLAY_RANGED also gives it the
    // distances 0 and 200; START_UNLESS_PLAYING leaves a playing sound alone; STOP stops and
    // rewinds it.
    enum class ESoundAction { PLAY, PLAY_RANGED, START_UNLESS_PLAYING, STOP };
    // Plays (name, action, position) and tells whether the sound exists; the default asks the
    // sound system's table. Tests hand in a recorder; null restores the default.
    using SoundPlayer = std::function<bool(const char* name, ESoundAction action, const D3DXVECTOR3& position)>;
    static void SetSoundPlayer(SoundPlayer player);
    // False when the sound table has no such sound: then nothing plays.
    static bool PlaySound(const char* name, ESoundAction action, const D3DXVECTOR3& position);

    // Named "PLAYER"; health 100 of 100, full ammunition, weapon slot 0, no side bits.
    CPPlayerCar();
    ~CPPlayerCar() override;
    int GetSize() const override { return sizeof(*this); }

    // The vehicle, or null before CPPhysics::CreateVehicle.
    CPCar* GetCar() const;

    void SetCarKind(int bits) { m_carKind = bits; }
    int GetCarKind() const { return m_carKind; }
    void SetModelName(const std::string& name) { m_modelName = name; }
    const std::string& GetModelName() const { return m_modelName; }

    // --- Controls
    // SetControls, SetBrake and SetNitro are virtual so that a stand-in can record what a
    // driver asks of its car.
    // Ignored while locked; the throttle cut stores throttle 0.
    virtual void SetControls(float throttle, float steering);
    // Ignored while locked. In the slow state only the parts "lflarerear" and "rflarerear" show
    // the brake; otherwise the vehicle's stop lights.
    virtual void SetBrake(bool isOn);
    // Locking also zeroes the vehicle's drive at once (keeping the car's own controls) and makes
    // its wheels brake; unlocking lets them drive again.
    void SetLocked(bool isLocked);
    bool IsLocked() const { return m_isLocked; }
    // The vehicle's nitro (0 while locked) and its nitro time (0 with nitro, else 1).
    virtual void SetNitro(float amount);
    // Sets the throttle cut (the arguments are not used); the throttle becomes 0 unless locked.
    void CutThrottle(float unused1, float unused2);
    bool IsThrottleCut() const { return m_isThrottleCut; }
    void SetThrottleCut(bool isCut) { m_isThrottleCut = isCut; }
    float GetThrottle() const { return m_throttle; }
    float GetSteering() const { return m_steering; }
    // Applies the impulse at the world point to the car's rigid body, when it has one.
    void ApplyImpulse(const D3DXVECTOR3& point, const D3DXVECTOR3& impulse);
    // The vehicle's velocity; zero without a vehicle.
    D3DXVECTOR3 GetVelocity() const;
    // The volume of the engine and nitro sounds of a car that has them.
    void SetEngineVolume(float volume);

    // --- Track
    // The index of the path spline's segment where the car was last found (the spline position
    // script functions keep it); the car's computer driver and its reset to the track start
    // their node searches from that segment's node. 0 for a new car.
    int GetCurrentLine() const { return m_currentLine; }
    void SetCurrentLine(int segment) { m_currentLine = segment; }

    // --- Health
    // Takes damage from a source (null for none): nothing from the car itself or once the
    // health is at 0 or below. A hit that empties the health crashes the car, once: it burns,
    // throws debris, locks and, when the cameras follow it, the wreck shot runs; damage of the
    // maximum health is an overheat, of the maximum + 1 an elimination (removed). While the game
    // is over the health only falls. False exactly when this call brought the health to 0
    // outside game over. Virtual so that a stand-in can take the calls where the rules do not
    // matter.
    virtual bool Damage(float amount, CPGameObject* source);
    float GetHealth() const { return m_health; }
    void SetHealth(float health) { m_health = health; }
    float GetMaxHealth() const { return m_maxHealth; }
    void SetMaxHealth(float health) { m_maxHealth = health; }
    // Set by the crash; the car is out of the race until it respawns.
    bool IsDead() const { return m_isDead; }
    void SetDead(bool isDead) { m_isDead = isDead; }
    // The slow bonus: the brake then shows only on the rear flares.
    bool IsSlow() const { return m_isSlow; }
    void SetSlow(bool isSlow) { m_isSlow = isSlow; }

    // Seconds since the health fell to 0 (the update advances it); the level restarts a crashed
    // car once it is old enough.
    float GetDeadTimer() const { return m_deadTimer; }
    void SetDeadTimer(float seconds) { m_deadTimer = seconds; }
    // Set when the car is eliminated: its next Respawn takes it out of the race.
    bool IsRemoved() const { return m_isRemoved; }
    void SetRemoved(bool isRemoved) { m_isRemoved = isRemoved; }
    // The player's own car (set by the level's load).
    bool IsPlayerDriven() const { return m_isPlayerDriven; }
    void SetPlayerDriven(bool isPlayerDriven) { m_isPlayerDriven = isPlayerDriven; }
    // A computer car's driver limits, "min" and "max" of its description's "camera" element;
    // the level hands them to the car's driver every frame.
    void SetDriverLimits(int minimum, int maximum) { m_driverLimits[0] = minimum, m_driverLimits[1] = maximum; }
    int GetDriverMin() const { return m_driverLimits[0]; }
    int GetDriverMax() const { return m_driverLimits[1]; }

    // --- Per-frame work, called by the level's update
    // The car's frame: the level calls it in fixed 1/60 s steps for the player's car and once
    // per frame with the time the world moved for a computer car, so that every timer here
    // counts dt, the world's seconds. In order: the dead timer, the wreck and game-over handling
    // of a destroyed car (a dead car stops there), the player's direction arrow and drift bonus,
    // the forward direction, the stuck timer and the automatic reset to the track, the timed
    // bonus effects, the engine temperature, the controls to the vehicle, the pick-ups, the
    // hold, a pending impulse and the slam sound.
    virtual void Update(float dt);
    // Queues the car when its box is in the view (the chase camera's main render camera), with
    // its shadow rebuilt on the terrain within 100 units of the eye; the car the cameras follow
    // also runs the screen fade of a reset (0.1 s to black, 0.4 s back).
    virtual void Draw(CPRenderBlock* queue, const CPPerspectiveCamera* view);
    // Brings a crashed car back: health full, unlocked, parts, material and active state back,
    // the fire put out, and onto the track. An eliminated (removed) car instead leaves the race
    // (deactivated, its body out of the simulation): then the result is true.
    virtual bool Respawn();
    // Puts the car back on the current path spline when forced, or when it has no terrain under
    // it, falls or is stuck (the stuck test runs every 2 s of unlocked driving). Not while locked,
    // within a second of the last reset or with no health. The second argument is not used.
    void ResetToTrack(bool isForced, bool unused);
    // The shadow object, placed on the terrain under the car when it is drawn; also clears the
    // crash, removed and dead flags and the current line. Always true.
    bool CreateShadow();
    CPGameObject* GetShadow() const { return m_shadow.Get(); }

    // --- Bonuses (the game data's bonus list)
    // Tests the bonus list against the car's box while the race runs; the first row of the pick-
    // up rules that applies acts. The sphere's and the halo's limits count the world's seconds
    // of the car's updates, not the frames'.
    void CheckBonuses();
    void SetTimeBonus(float seconds) { m_timeBonusTimer = seconds; }
    float GetTimeBonus() const { return m_timeBonusTimer; }
    int GetAbilityCount() const { return m_abilityCount; }
    void SetAbilityCount(int count) { m_abilityCount = count; }
    float GetDamageValue() const { return m_damageValue; }
    void SetDamageValue(float value) { m_damageValue = value; }
    bool IsGloom() const { return m_isGloom; }
    bool IsDamageMessageSent() const { return m_isDamageMessageSent; }
    bool IsHeld() const { return m_isHeld; }
    float GetHoldTimer() const { return m_holdTimer; }

    // --- Weapons
    // Makes the weapon index's slot of the bought set-up current: its part shown, its record
    // (when the catalogue has one), flares and firing kind. Nothing for a dead car.
    void SelectWeapon();
    // Aims the current weapon at the point, or at the target's centre height when the target
    // has a rigid body (the target may be null), and fires while the fire request is set. The
    // fire rate's countdown and the flame ticks count the time the world moved in the frame
    // (CPPhysics::GetWorldFrameTime). The flame weapon damages what its flames touched once per
    // FLAME_TICK fallen due, at most MAX_FLAME_TICKS times a call.
    virtual void UpdateWeapon(const D3DXVECTOR3& aim, const CPRef<CPGameObject>& target);
    // The flame particles' callback: what a flame touches joins the car's flame hit set, and the
    // flame dies.
    static void OnFlameParticle(CPObject* owner, SPParticle* particle);
    int GetWeaponIndex() const { return m_weaponIndex; }
    void SetWeaponIndex(int index) { m_weaponIndex = index; }
    const std::string& GetWeaponName() const { return m_weaponName; }
    // 0 to 9: the kind of shot the weapon name fires (9 for none).
    int GetFiringKind() const { return m_firingKind; }
    static int FiringKindOf(const std::string& weaponName);
    const CPWeaponInfo& GetWeaponRecord() const { return m_weaponRecord; }
    void SetWeaponRecord(const CPWeaponInfo& record) { m_weaponRecord = record; }
    const CPMineInfo& GetMineRecord() const { return m_mineRecord; }
    CPEngineInfo& GetEngineRecord() { return m_engineRecord; }
    // 0 to 1 per weapon slot.
    float GetAmmunition(int slot) const { return m_ammunition[slot]; }
    void SetAmmunition(int slot, float amount) { m_ammunition[slot] = amount; }
    bool IsFireRequested() const { return m_isFireRequested; }
    void SetFireRequest(bool isRequested) { m_isFireRequested = isRequested; }
    void SetMineRequest(bool isRequested) { m_isMineRequested = isRequested; }
    // Nothing in the game gives a car mines.
    bool HasMines() const { return false; }
    // Set when a slot runs short; never cleared.
    bool IsFireBlocked() const { return m_isFireBlocked; }
    float GetFireCountdown() const { return m_fireCountdown; }
    void SetFireCountdown(float seconds) { m_fireCountdown = seconds; }
    const CPRef<CPGameObject>& GetWeaponModel() const { return m_weaponModel; }
    void SetWeaponModel(const CPRef<CPGameObject>& model) { m_weaponModel = model; }
    const D3DXVECTOR3& GetAimPoint() const { return m_aimPoint; }
    const CPGameObjectSet& GetFlameHitSet() const { return m_flameHitSet; }

    // --- State the level, the display and the script functions read
    float GetEngineTemperature() const { return m_engineTemperature; }
    const D3DXVECTOR3& GetForward() const { return m_forward; }
    bool IsCrashed() const { return m_isCrashed; }
    // Set by every contact of the car's body; nothing reads it.
    bool IsCollided() const { return m_isCollided; }
    void SetCollided(bool isCollided) { m_isCollided = isCollided; }
    float GetSplineDistance() const { return m_splineDistance; }
    void SetSplineDistance(float distance) { m_splineDistance = distance; }
    float GetResetCooldown() const { return m_resetCooldown; }
    float GetStuckTimer() const { return m_stuckTimer; }
    void SetStuckTimer(float seconds) { m_stuckTimer = seconds; }
    float GetDriftTime() const { return m_driftTime; }
    void SetDriftTime(float seconds) { m_driftTime = seconds; }
    CPGameObject* GetFireEffect() const { return m_fireEffect.Get(); }

private:
    void Crash(float amount);
    bool IsPlaceFree(const D3DXVECTOR3& point) const;
    static float HighestTerrainAt(const D3DXVECTOR3& point);
    void UpdateWreck(float dt, CPCar* car);
    // The direction arrow and the drift, which counts the step dt.
    void UpdateDriverDisplay(const CPCar* car, float dt);
    void UpdateEngineTemperature(float dt);
    void RebuildShadow();
    // One bonus-list entry against the car; true when the entry is to leave the list.
    bool TakeBonus(CPGameObject& bonus);
    void ShowSlowBrake(CPCar* car);
    void UpdateGloomScreen(float dt);
    void UpdateGloom(float dt);
    void EmitGloomSparks();
    void UpdateSlow(float dt, CPCar* car);
    void UpdateHold(float dt, CPCar* car);
    // Turns the weapon part towards the aim (or the target) and returns the aim direction, level
    // without a target; the rocket launcher's elevation goes to elevation.
    D3DXVECTOR3 AimWeapon(const D3DXVECTOR3& aim, const CPRef<CPGameObject>& target, float* elevation);
    void FireShot(const D3DXVECTOR3& aimDirection, float elevation);
    void EmitFlame(const D3DXVECTOR3& muzzle, const D3DXVECTOR3& dir);

    float m_steering = 0.0f;
    float m_throttle = 0.0f;
    int m_weaponIndex = 0;
    float m_ammunition[WEAPON_SLOTS] = {1.0f, 1.0f, 1.0f};
    float m_health = 100.0f;
    float m_maxHealth = 100.0f;
    bool m_isLocked = false;
    bool m_isThrottleCut = false;
    std::string m_modelName;
    int m_carKind = 0;
    bool m_isSlow = false;
    bool m_isDead = false;
    int m_currentLine = 0;
    float m_deadTimer = 0.0f;
    bool m_isRemoved = false;
    bool m_isPlayerDriven = false;
    int m_driverLimits[2] = {0, 0};

    // The rest of the car's state, in the order the rules meet it.
    struct SPBeam {
        bool isOn = false;
        D3DXVECTOR3 start[2];
        D3DXVECTOR3 direction;
        float length = 0.0f;
        float damageFactor = 0.0f;
        float timer = 0.0f;
    };
    D3DXVECTOR3 m_lastCheckPosition;
    CPRef<CPGameObject> m_shadow;
    float m_resetCooldown = 0.0f;
    bool m_isFadeBack = false;
    bool m_isFadeToBlack = false;
    float m_fadeTimer = 0.0f;
    float m_shotTimer = 0.0f;
    float m_barrelAngle = 0.0f;
    std::string m_weaponName;
    bool m_isFireBlocked = false;
    float m_engineTemperature = 0.0f;
    CPRef<CPGameObject> m_weaponModel;
    CPRef<CPGameObject> m_flares[4];
    int m_flareIndex = 0;
    float m_driftTime = 0.0f;
    D3DXVECTOR3 m_aimPoint;
    CPWeaponInfo m_weaponRecord;
    CPMineInfo m_mineRecord;
    bool m_isMineRequested = false;
    bool m_hasMines = false;
    bool m_isFireRequested = false;
    int m_firingKind = 0;
    float m_fireCountdown = 0.0f;
    CPEngineInfo m_engineRecord;
    CPGameObjectSet m_flameHitSet;
    float m_ammunitionFactor = 1.0f;
    float m_fireRateFactor = 1.0f;
    bool m_hasLaserSight = false;
    SPBeam m_beam;
    bool m_isCrashed = false;
    bool m_isHeld = false;
    float m_holdTimer = 0.0f;
    int m_abilityCount = 0;
    float m_defeatTimer = 0.0f;
    bool m_isDamageMessageSent = false;
    // The world's seconds of the car's updates (the dt each was given): the clock of the
    // sphere's and the halo's limits. A car's first touch of either always counts.
    double m_clock = 0.0;
    int m_sphereHitCount = 0;
    double m_lastSphereTime = -std::numeric_limits<double>::infinity();
    D3DXVECTOR3 m_spherePushDirection;
    double m_lastHaloTime = -std::numeric_limits<double>::infinity();
    float m_gloomScreenTimer = 0.0f;
    bool m_isGloomScreen = false;
    bool m_hasPendingImpulse = false;
    D3DXVECTOR3 m_pendingImpulsePoint;
    D3DXVECTOR3 m_pendingImpulse;
    float m_damageValue = 0.0f;
    float m_smokeTimer = 0.0f;
    bool m_isGloom = false;
    float m_gloomTimer = 0.0f;
    float m_slowTimer = 0.0f;
    float m_timeBonusTimer = 0.0f;
    float m_slamTimer = 0.0f;
    D3DXVECTOR3 m_forward;
    CPRef<CPGameObject> m_fireEffect;
    float m_splineDistance = 0.0f;
    float m_stuckTimer = 0.0f;
    bool m_isCollided = false;
    // The vehicle's speed at the last shot: the shots' target slot points here.
    float m_shotSpeed = 0.0f;
};

// Crash debris at the position: min(count, 40 - effects so far this frame) pieces thrown from
// the base velocity, with a dust puff for every odd piece. The direction is not used.
void SpawnCrashDebris(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, const D3DXVECTOR3* velocity,
                      int count);
// One shell casing thrown from the weapon part (not counted among the frame's effects).
void SpawnShellCasing(CPGameObject* weapon);
