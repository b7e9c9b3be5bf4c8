#pragma once
#include <string>

#include "Core/PGameObject.h"
#include "Platform/Math/D3DXTypes.h"

class CPCar;
class CPPerspectiveCamera;
class CPRenderBlock;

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
    // Takes damage from a source (null for none). False when this call brought the health to
    // 0. The damage rules are not in yet: nothing changes and the result is true. Virtual so
    // that a stand-in can take the calls where the rules do not matter.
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
    // per frame with the frame time for a computer car. Least form until the car's own rules
    // land: a crashed car (health at most 0) ages its dead timer by the frame time; a car that
    // is not dead hands its controls to its vehicle.
    virtual void Update(float dt);
    // Queues the car for this frame; view is the chase camera's main render camera. Least form
    // until the car's drawing lands: the car and its visible parts go to the queue (when there
    // is one), without a view test, shadow or fade.
    virtual void Draw(CPRenderBlock* queue, const CPPerspectiveCamera* view);
    // Brings a crashed car back: true when it had been eliminated (removed), which takes it out
    // of the race (deactivated, its body out of the simulation). Least form until the crash
    // rules land: health full, dead timer 0, dead flag clear, unlocked and active again; no
    // parts, material, fire or reset to the track.
    virtual bool Respawn();
    // Aims the current weapon at the point, at the target (may be null). Nothing yet: the car's
    // weapons come with their own rules.
    virtual void UpdateWeapon(const D3DXVECTOR3& aim, const CPRef<CPGameObject>& target);

    // --- Weapons
    int GetWeaponIndex() const { return m_weaponIndex; }
    // 0 to 1 per weapon slot.
    float GetAmmunition(int slot) const { return m_ammunition[slot]; }

private:
    float m_steering = 0.0f;
    float m_throttle = 0.0f;
    int m_weaponIndex = 0;
    float m_ammunition[WEAPON_SLOTS] = {1.0f, 1.0f, 1.0f};
    float m_health = 100.0f;
    float m_maxHealth = 100.0f;
    bool m_isLocked = false;
    bool m_isThrottleCut = false;
    int m_currentLine = 0;
    std::string m_modelName;
    int m_carKind = 0;
    bool m_isSlow = false;
    bool m_isDead = false;
    float m_deadTimer = 0.0f;
    bool m_isRemoved = false;
    bool m_isPlayerDriven = false;
    int m_driverLimits[2] = {0, 0};
};
