#pragma once
#include <functional>
#include <string>

#include "Core/Base/PCarBase.h"
#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"
#include "Platform/Physics/PControllerCallback.h"

class CNSound;
class CPGameObject;
struct CPParticleEmission;
class CPPhysicData;
class CPPlayerCar;
class CPhysBody;
class CPhysController;
class CPhysSensor;
class TiXmlDocument;

// The tuning values of a car, read from its description; the defaults are those of a car whose
// description gives nothing. Car-tuning script functions read and change them.
struct SPCarTuning {
    int wheelCount = 4;             // wheels 0 and 1 steer (front); the others are rear wheels
    float jump = 1.0f;              // factor of the nitro force
    float fly = 0.0f;               // torque about the lateral axis while fewer than 3 wheels touch
    float x = 0.0f;                 // lateral offset of the wheel sensors (outwards)
    float y = 0.0f;                 // height of the wheel sensors in car space
    float length = 1.5f;            // suspension: the sensors' length downwards
    float wheelRadius = 0.5f;
    float frontMinRadius = 0.0f;    // upper limits of the wheels' drop offset
    float backMinRadius = 0.0f;
    float width = 0.0f;
    bool isFixedMin = false;        // the drop offset stays at the minimum radius
    bool isFixedMax = false;        // the drop offset stays at radius - length
    bool isDebug = false;
    float springFront = 140.0f;
    float springRear = 150.0f;
    float damping = 150.0f;
    float maxFrontSpeed = 30.0f;
    float maxRearSpeed = 15.0f;
    float frictionFront = 100.0f;   // side grip of the front wheels
    float frictionBack = 240.0f;    // side grip of the rear wheels, less by the slide timer
    float slide = 0.9f;             // the slide timer's limit
    float accelerationFront = 100.0f;
    float accelerationBack = 100.0f;
    float brake = 100.0f;
    float inertionYaw = 0.0f;
    float inertionPitch = 0.1f;     // share of a braking wheel's torque
    std::string shadowName;
};

// The vehicle of a car game object: one rigid body (the car's physics data) carried by one
// downward line sensor per wheel, driven by a controller that the simulator calls every step.
//
// Car space: forward is -Y, right +X, up +Z. Each step (OnPhysicsStep) the wheels that touch
// turn their sensor's depth into spring and damper forces along the ground's normal, side
// friction against sliding, and a drive or brake force; drag, nitro and an airborne pitch
// torque are added, and the total goes to the controller for the step. The same step poses
// the wheel objects for display, raises wheel dust and, once per frame while the level runs,
// drives the engine heat, the nitro and engine sounds and the exhaust flames (by the time the
// world moved in the frame, CPPhysics::GetWorldFrameTime).
//
// Made by CPPhysics::CreateVehicle, after the car's body exists; Init reads the description,
// adds the sensors and the controller and builds the body. The car game object sets the
// controls, brake lights, nitro and lock between steps.
class CPCar : public CPCarBase, public CPControllerCallback {
public:
    static constexpr int MAX_WHEELS = 8;
    static constexpr float MAX_STEERING = 0.7f;
    static constexpr const char* DEFAULT_ENGINE_SOUND = "main.wav";
    static constexpr const char* NITRO_SOUND = "nitro.wav";

    struct SPWheel {
        CPRef<CPGameObject> object;         // the wheel part "w<index>", null when the model lacks it
        CPhysSensor* sensor = nullptr;      // null when the wheel has none
        float dustTimer = 0.0f;
        D3DXVECTOR3 lastDustPosition;
        bool isAirborne = false;
        float spin = 0.0f;                  // radians about the wheel's X axis
        float longitudinalSpeed = 0.0f;     // along the car's forward axis
        D3DXVECTOR3 contactPoint;           // world
        D3DXVECTOR3 restPosition;           // car space: the wheel's x, y at set-up, sensor height
        float dropOffset = 0.0f;            // the wheel's z below its rest height
        bool isInContact = false;
    };

    // owner: the car game object, not counted.
    explicit CPCar(CPPlayerCar* owner);
    // Stops the sounds. The controller and sensors leave the body when the body is still the
    // owner's, so the simulator never calls a vehicle that is gone.
    ~CPCar() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPCar"; }

    // --- Set-up
    // Reads the tuning values from the owner's description. With sendFlag, a description whose
    // physics/params/speed has an "angle" sends "set_car_params" (angle, camera fov_div,
    // accel_front, accel_back) and "set_car_params2" (speed_front, speed_back) to the script
    // "jeep", each value "%.2f", 0 for one the description lacks.
    void LoadDescription(bool sendFlag);
    // Reads the description, finds the wheel parts, adds one sensor per wheel and the controller
    // to the owner's rigid body, builds the body, finds the light and exhaust parts and hides the
    // exhaust flames. A wheel count above MAX_WHEELS is cut to it; a missing wheel part gets no
    // sensor, and without a rigid body no sensor or controller is added (each logged).
    void Init(bool sendFlag);
    // The engine sound of the model name (case-sensitive), then SetEngineSoundFiles.
    void SetEngineSounds(const std::string& modelName, bool enable);
    // The engine sound flag; when enable, loads the engine sound file (a new instance) and the
    // shared nitro sound.
    void SetEngineSoundFiles(const char* engineFile, bool enable);
    static const char* EngineSoundFile(const std::string& modelName);

    // --- Controls
    // drive = throttle times the front or back acceleration; steering limited to
    // [-MAX_STEERING, MAX_STEERING]. Going forward shows the normal rear lights; reversing while
    // the car rolls backwards shows the reverse lights.
    void SetControls(float throttle, float steering);
    // Switches the stop lights when the state changes.
    void SetBrakeLights(bool isOn);
    bool IsBraking() const { return m_isBraking; }
    // Shows the exhaust flames for the nitro amount (hidden at 0). Nothing without a part.
    void SetExhaust(CPGameObject* exhaust, float nitro);
    // Applies the impulse at the world point to the owner's rigid body, when there is one.
    void ApplyImpulse(const D3DXVECTOR3& point, const D3DXVECTOR3& impulse);

    // --- Dynamics
    void OnPhysicsStep(CPhysController* controller, float timeStep) override;
    // One wheel's contact, suspension, friction and drive, added to the force and torque.
    void UpdateWheels(int wheel, D3DXVECTOR3* force, D3DXVECTOR3* torque);
    // One wheel's display pose and dust.
    void EmitDust(int wheel, float timeStep, const D3DXVECTOR3& velocity);

    // Where the vehicles' particle requests (wheel dust) go; nothing is raised while none is
    // set. The request stays the caller's.
    using ParticleEmitter = std::function<void(const CPParticleEmission&)>;
    static void SetParticleEmitter(ParticleEmitter emitter);
    // Hands the request to the emitter; nothing while none is set. The car game object's
    // effects go the same way.
    static void EmitParticle(const CPParticleEmission& request);

    // --- State
    CPPlayerCar* GetOwner() const { return m_owner; }
    SPCarTuning& GetTuning() { return m_tuning; }
    const SPCarTuning& GetTuning() const { return m_tuning; }
    const SPWheel& GetWheel(int index) const { return m_wheels[index]; }
    int GetWheelsInContact() const { return m_wheelsInContact; }
    float GetDrive() const { return m_drive; }
    float GetSteering() const { return m_steering; }
    bool AreControlsChanged() const { return m_areControlsChanged; }
    float GetSlideTimer() const { return m_slideTimer; }
    float GetSpeed() const { return m_speed; }
    const D3DXVECTOR3& GetVelocity() const { return m_velocity; }
    bool IsLocked() const { return m_isLocked; }
    void SetLocked(bool isLocked) { m_isLocked = isLocked; }
    float GetNitro() const { return m_nitro; }
    void SetNitro(float nitro) { m_nitro = nitro; }
    float GetNitroTime() const { return m_nitroTime; }
    void SetNitroTime(float seconds) { m_nitroTime = seconds; }
    float GetEngineHeat() const { return m_engineHeat; }
    void SetEngineHeat(float heat) { m_engineHeat = heat; }
    float GetEngineMoment() const { return m_engineMoment; }
    void SetEngineMoment(float moment) { m_engineMoment = moment; }
    float GetEnginePitch() const { return m_enginePitch; }
    bool HasEngineSound() const { return m_hasEngineSound; }
    void SetEngineSoundFlag(bool hasSound) { m_hasEngineSound = hasSound; }
    CPRef<CNSound> GetEngineSound() const;
    CPRef<CNSound> GetNitroSound() const;
    // Replaces both sounds (either may be null); the engine sound flag stays as it is.
    void SetSounds(const CPRef<CNSound>& engine, const CPRef<CNSound>& nitro);
    const std::string& GetShadowName() const { return m_tuning.shadowName; }
    CPGameObject* GetExhaust() const { return m_exhaust.Get(); }

private:
    CPhysBody* GetRigidBody() const;
    // Front wheels steer and use the front values.
    static bool IsFront(int wheel) { return wheel < 2; }
    void ShowPart(const CPRef<CPGameObject>& part, bool isVisible);
    void UpdateOncePerFrame();

    int m_wheelsInContact = 0;
    CPPlayerCar* m_owner;
    // Held so that the destructor can still reach the body the controller is on.
    CPRef<CPPhysicData> m_physicData;
    CPhysBody* m_body = nullptr;
    CPhysController* m_controller = nullptr;
    SPCarTuning m_tuning;
    bool m_hasEngineSound = false;
    bool m_isBraking = false;
    SPWheel m_wheels[MAX_WHEELS];
    float m_slideTimer = 0.0f;
    int m_lastFrame = -1;
    CPRef<CNSound> m_nitroSound;
    CPRef<CNSound> m_engineSound;
    D3DXMATRIX m_bodyTransform;
    D3DXMATRIX m_inverseTransform;
    float m_engineHeat = 0.0f;
    float m_nitro = 0.0f;
    float m_drive = 0.0f;
    float m_steering = 0.0f;
    D3DXVECTOR3 m_steeringDirection;
    float m_speed = 0.0f;
    D3DXVECTOR3 m_velocity;
    CPRef<CPGameObject> m_stopLights;
    CPRef<CPGameObject> m_stopLights2;
    CPRef<CPGameObject> m_backLights;
    CPRef<CPGameObject> m_backLights2;
    bool m_areControlsChanged = false;
    bool m_isLocked = false;
    float m_nitroTime = 0.0f;
    CPRef<CPGameObject> m_exhaust;
    float m_enginePitch = 0.0f;
    float m_engineMoment = 0.0f;
};
