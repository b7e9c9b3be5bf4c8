/*
 * Drives a car's rigid body from the physics simulator and keeps its visible parts and sounds in
 * step. Init reads the car description into m_tuning, adds one line sensor per wheel part and
 * registers this car as the body's controller; after that each simulator step comes in through
 * OnPhysicsStep, which rebuilds the world frame, accumulates spring, damper, friction and drive
 * forces per wheel in UpdateWheels, and hands the totals to the controller. SetControls and
 * SetBrakeLights set m_drive, m_steering and m_isBraking between steps. The first step of each new
 * frame also runs UpdateOncePerFrame (nitro heat, sounds, exhaust flames), which stamps
 * m_lastFrame with the frame count.
 */
#include "Vehicles/PCar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <tinyxml.h>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/System/Rand.h"
#include "Render/PParticleEmission.h"
#include "Render/PSprite.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"

namespace {

// One emitter shared by every car, held in a function-local static so it exists before first use.
CPCar::ParticleEmitter& ParticleEmitterSlot() {
    static CPCar::ParticleEmitter emitter;
    return emitter;
}

// A uniform draw in [0, 1] from the program's one sequence.
float Random() {
    return float(QrRand()) * 0.00003051851f;
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

// The vector at unit length, or zero when it has none to speak of.
D3DXVECTOR3 UnitOrZero(const D3DXVECTOR3& v) {
    // Below a squared length of 1e-6 (a length under 0.001) the vector counts as zero, which keeps
    // the division away from tiny lengths.
    const float square = Dot(v, v);
    if (square < 1e-6f)
        return D3DXVECTOR3();
    const float length = std::sqrt(square);
    return length > 0.0f ? v / length : D3DXVECTOR3();
}

float LengthOrZero(const D3DXVECTOR3& v) {
    const float square = Dot(v, v);
    return square < 1e-6f ? 0.0f : std::sqrt(square);
}

// In the car's transform rows 0 to 2 are its local X, Y and Z axes and row 3 its position.
D3DXVECTOR3 Row(const D3DXMATRIX& m, int row) {
    return D3DXVECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]);
}

// v turned by the rotation rows of m (no translation).
D3DXVECTOR3 Rotate(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}

// --- Description

// The first element along the path of names from the document's top level; null when any is
// missing.
const TiXmlElement* FindElement(const TiXmlDocument& document, std::initializer_list<const char*> path) {
    // Only the first child element of each name is followed; a second element of the same name is
    // never searched.
    const TiXmlNode* node = &document;
    for (const char* name : path) {
        node = node->FirstChildElement(name);
        if (!node)
            return nullptr;
    }
    return node->ToElement();
}

// The attribute as a number, or false (value untouched) when it is absent, not a number or not
// finite.
bool ReadNumber(const TiXmlElement* element, const char* name, double* value) {
    double read = 0.0;
    // A null element simply reads nothing, so the results of FindElement can be passed without a
    // check.
    if (!element || element->QueryDoubleAttribute(name, &read) != TIXML_SUCCESS || !std::isfinite(read))
        return false;
    *value = read;
    return true;
}

void ReadFloat(const TiXmlElement* element, const char* name, float* field) {
    double value = 0.0;
    // A missing or bad attribute leaves the tuning field at its earlier value.
    if (ReadNumber(element, name, &value))
        *field = float(value);
}

// A description value for the script "jeep", 0 when the description lacks it.
double ReadOrZero(const TiXmlElement* element, const char* name) {
    double value = 0.0;
    ReadNumber(element, name, &value);
    return value;
}

std::string LowerCase(std::string text) {
    // Only ASCII A to Z are lowered, independent of the locale.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// Matched exactly and case-sensitively against the whole model name; any other name gets
// DEFAULT_ENGINE_SOUND.
const struct {
    const char* model;
    const char* sound;
} ENGINE_SOUNDS[] = {
    {"datsun", "main1.wav"}, {"celica", "main1.wav"}, {"buggy", "main2.wav"}, {"dakar", "main2.wav"},
    {"bakkie", "main3.wav"}, {"pickup", "main3.wav"}, {"monster", "main4.wav"}, {"truck", "main4.wav"},
};

}

CPCar::CPCar(CPPlayerCar* owner) : m_owner(owner) {
    D3DXMatrixIdentity(&m_bodyTransform);
    D3DXMatrixIdentity(&m_inverseTransform);
}

CPCar::~CPCar() {
    for (CNSound* sound : {m_engineSound.Get(), m_nitroSound.Get()}) {
        if (sound)
            sound->Stop();
    }
    // Only a body the owner's data still has is known to be alive.
    if (m_body && m_physicData && m_physicData->GetRigidBody() == m_body) {
        if (m_controller)
            m_body->RemoveController(m_controller);
        for (SPWheel& wheel : m_wheels) {
            if (wheel.sensor)
                m_body->RemoveSensor(wheel.sensor);
        }
    }
}

void CPCar::SetParticleEmitter(ParticleEmitter emitter) {
    ParticleEmitterSlot() = std::move(emitter);
}

void CPCar::EmitParticle(const CPParticleEmission& request) {
    // Without an installed emitter particle requests are dropped.
    if (ParticleEmitterSlot())
        ParticleEmitterSlot()(request);
}

CPRef<CNSound> CPCar::GetEngineSound() const {
    return m_engineSound;
}

CPRef<CNSound> CPCar::GetNitroSound() const {
    return m_nitroSound;
}

void CPCar::SetSounds(const CPRef<CNSound>& engine, const CPRef<CNSound>& nitro) {
    m_engineSound = engine;
    m_nitroSound = nitro;
}

CPhysBody* CPCar::GetRigidBody() const {
    const CPRef<CPPhysicData> data = m_owner ? m_owner->GetPhysicData() : nullptr;
    return data ? data->GetRigidBody() : nullptr;
}

// --- Set-up

void CPCar::LoadDescription(bool sendFlag) {
    if (!m_owner)
        return;
    const TiXmlDocument& document = m_owner->GetDescription();
    SPCarTuning& t = m_tuning;

    if (const TiXmlElement* wheels = FindElement(document, {"physics", "geometry", "wheels"})) {
        double count = 0.0;
        if (ReadNumber(wheels, "count", &count)) {
            // Truncated as an int would be; far-off values are kept within int range first.
            t.wheelCount = int(std::max(-1e9, std::min(count, 1e9)));
        }
        ReadFloat(wheels, "jump", &t.jump);
        ReadFloat(wheels, "fly", &t.fly);
        ReadFloat(wheels, "x", &t.x);
        ReadFloat(wheels, "y", &t.y);
        ReadFloat(wheels, "length", &t.length);
        ReadFloat(wheels, "radius", &t.wheelRadius);
        ReadFloat(wheels, "front_min_radius", &t.frontMinRadius);
        ReadFloat(wheels, "back_min_radius", &t.backMinRadius);
        ReadFloat(wheels, "width", &t.width);
        if (const char* fixed = wheels->Attribute("fixed")) {
            const std::string mode = LowerCase(fixed);
            // Compared without regard to case; any other value clears both flags, and an absent
            // attribute keeps them.
            t.isFixedMin = mode == "min";
            t.isFixedMax = mode == "max";
        }
    }
    if (const TiXmlElement* physics = FindElement(document, {"physics"})) {
        const char* debug = physics->Attribute("debug");
        // Only the exact lower-case text "true" turns debug on; an absent attribute turns it off.
        t.isDebug = debug && std::strcmp(debug, "true") == 0;
    }
    if (const TiXmlElement* wheels = FindElement(document, {"physics", "params", "wheels"})) {
        ReadFloat(wheels, "spring1", &t.springFront);
        ReadFloat(wheels, "spring2", &t.springRear);
        ReadFloat(wheels, "damping", &t.damping);
    }
    // Kept even when null, because the speed element also supplies the angle that decides whether
    // the scripts are told.
    const TiXmlElement* speed = FindElement(document, {"physics", "params", "speed"});
    ReadFloat(speed, "max_front_speed", &t.maxFrontSpeed);
    ReadFloat(speed, "max_rear_speed", &t.maxRearSpeed);
    if (const TiXmlElement* friction = FindElement(document, {"physics", "params", "friction"})) {
        ReadFloat(friction, "front", &t.frictionFront);
        ReadFloat(friction, "back", &t.frictionBack);
        ReadFloat(friction, "slide", &t.slide);
    }
    const TiXmlElement* acceleration = FindElement(document, {"physics", "params", "acceleration"});
    ReadFloat(acceleration, "front", &t.accelerationFront);
    ReadFloat(acceleration, "back", &t.accelerationBack);
    ReadFloat(acceleration, "brake", &t.brake);
    if (const TiXmlElement* inertion = FindElement(document, {"physics", "params", "inertion"})) {
        ReadFloat(inertion, "yaw", &t.inertionYaw);
        ReadFloat(inertion, "pitch", &t.inertionPitch);
    }
    if (const TiXmlElement* shadow = FindElement(document, {"render", "shadow"})) {
        if (const char* name = shadow->Attribute("name"))
            t.shadowName = name;
    }

    double angle = 0.0;
    CPScriptManager* scripts = CPScriptManager::GetInstance();
    // The script "jeep" is told only when asked to, a script manager exists, and the speed element
    // has a numeric angle.
    if (!sendFlag || !scripts || !ReadNumber(speed, "angle", &angle))
        return;
    const TiXmlElement* camera = FindElement(document, {"camera"});
    char params[256];
    // Two decimals each, missing values as 0: an angle of 30 and nothing else gives
    // "30.00,0.00,0.00,0.00".
    std::snprintf(params, sizeof(params), "%.2f,%.2f,%.2f,%.2f", angle, ReadOrZero(camera, "fov_div"),
                  ReadOrZero(acceleration, "accel_front"), ReadOrZero(acceleration, "accel_back"));
    scripts->SendCommandByName("jeep", "set_car_params", params);
    std::snprintf(params, sizeof(params), "%.2f,%.2f", ReadOrZero(acceleration, "speed_front"),
                  ReadOrZero(acceleration, "speed_back"));
    scripts->SendCommandByName("jeep", "set_car_params2", params);
}

void CPCar::Init(bool sendFlag) {
    // Reset before the description is read, so re-running Init also clears the lock and the engine
    // moment.
    m_engineMoment = 0.0f;
    m_isLocked = false;
    LoadDescription(sendFlag);
    if (!m_owner)
        return;
    m_physicData = m_owner->GetPhysicData();
    const std::string quotedName = QuoteForLog(m_owner->GetName());
    const char* name = quotedName.c_str();

    int wheelCount = m_tuning.wheelCount;
    if (wheelCount > MAX_WHEELS) {
        LogWarning("Car", "%s: %d wheels described, %d used", name, wheelCount, MAX_WHEELS);
        wheelCount = MAX_WHEELS;
    }
    // A negative count becomes 0, so the loops below run no wheels at all.
    m_tuning.wheelCount = std::max(wheelCount, 0);
    for (int i = 0; i < m_tuning.wheelCount; ++i) {
        char part[16];
        // Wheel parts are looked up by name, "w0" for index 0, "w1" for index 1, and so on.
        std::snprintf(part, sizeof(part), "w%d", i);
        m_wheels[i].object = m_owner->FindObject(part);
        if (!m_wheels[i].object)
            LogWarning("Car", "%s: no wheel part w%d; the wheel is left out", name, i);
    }

    m_body = GetRigidBody();
    if (!m_body) {
        LogWarning("Car", "%s: no rigid body; the car has no wheels or controller", name);
    } else {
        for (int i = 0; i < m_tuning.wheelCount; ++i) {
            SPWheel& wheel = m_wheels[i];
            if (!wheel.object)
                continue;
            const D3DXVECTOR3& at = wheel.object->GetPosition();
            // Even wheels sit on the -x side and odd wheels on the +x side, each moved out by the
            // tuning's x.
            const float side = i % 2 == 0 ? -m_tuning.x : m_tuning.x;
            const D3DXVECTOR3 start(at.x + side, at.y, m_tuning.y);
            wheel.sensor = m_body->AddSensor();
            if (!wheel.sensor) {
                LogWarning("Car", "%s: the simulator has no room for the sensor of wheel %d", name, i);
                continue;
            }
            // The line points straight down in the body's frame, as long as the tuning's length.
            wheel.sensor->SetLineSensor(start, D3DXVECTOR3(0.0f, 0.0f, -m_tuning.length));
            wheel.restPosition = D3DXVECTOR3(at.x, at.y, m_tuning.y);
            wheel.lastDustPosition = D3DXVECTOR3(start.x, start.y, 0.0f);
            // Until the first contact the wheel hangs at its full drop, radius minus sensor
            // length.
            wheel.dropOffset = m_tuning.wheelRadius - m_tuning.length;
        }
        // The bounds must cover the sensor lines, so that the terrain query finds the ground
        // the wheels reach down to.
        m_body->UpdateBoundingInfo();
        // From here the simulator calls OnPhysicsStep for this car.
        m_controller = m_body->AddController(this, 0);
        if (!m_controller)
            LogWarning("Car", "%s: the simulator has no room for the car's controller", name);
    }
    // Built after the sensors and controller are attached.
    if (m_physicData)
        m_physicData->BuildBody();

    m_stopLights = m_owner->FindObject("stoplights");
    m_stopLights2 = m_owner->FindObject("stoplights2");
    m_backLights = m_owner->FindObject("backlights");
    m_backLights2 = m_owner->FindObject("backlights2");
    // Each pair shows its first part and hides its alternate; the control setters swap them.
    ShowPart(m_stopLights, true);
    ShowPart(m_stopLights2, false);
    ShowPart(m_backLights, true);
    ShowPart(m_backLights2, false);
    m_exhaust = m_owner->GetChild("tube");
    // Nitro 0 hides the flames from the start.
    SetExhaust(m_exhaust.Get(), 0.0f);
}

const char* CPCar::EngineSoundFile(const std::string& modelName) {
    for (const auto& entry : ENGINE_SOUNDS) {
        if (modelName == entry.model)
            return entry.sound;
    }
    return DEFAULT_ENGINE_SOUND;
}

void CPCar::SetEngineSounds(const std::string& modelName, bool enable) {
    SetEngineSoundFiles(EngineSoundFile(modelName), enable);
}

void CPCar::SetEngineSoundFiles(const char* engineFile, bool enable) {
    // Stored even without an audio system: it also enables engine heat and the denser dust
    // spacing.
    m_hasEngineSound = enable;
    CNAudio* audio = CNAudio::GetInstance();
    if (!enable || !audio)
        return;
    // Each car asks for its own engine instance, since it sets that sound's frequency factor every
    // frame.
    m_engineSound = audio->LoadSound(engineFile, 0, true);
    m_nitroSound = audio->LoadSound(NITRO_SOUND, 0, false);
}

void CPCar::ShowPart(const CPRef<CPGameObject>& part, bool isVisible) {
    if (part)
        part->SetVisible(isVisible);
}

// --- Controls

void CPCar::SetControls(float throttle, float steering) {
    if (throttle >= 0.0f) {
        m_drive = throttle * m_tuning.accelerationFront;
        ShowPart(m_backLights, true);
        ShowPart(m_backLights2, false);
    } else {
        // m_drive keeps the sign of the throttle; UpdateWheels uses only that sign.
        m_drive = throttle * m_tuning.accelerationBack;
        // Rolling backwards: the velocity points along the car's local +Y.
        const CPhysBody* body = GetRigidBody();
        // Reverse lights come on only while the car actually rolls along its local +Y; they switch
        // back only when the throttle is again zero or more.
        if (body && Dot(body->GetVelocity(), Row(body->GetTransform(), 1)) > 0.0f) {
            ShowPart(m_backLights, false);
            ShowPart(m_backLights2, true);
        }
    }
    m_steering = std::max(-MAX_STEERING, std::min(steering, MAX_STEERING));
    m_areControlsChanged = true;
}

void CPCar::SetBrakeLights(bool isOn) {
    // Parts are swapped only on a change of state, so repeated calls do nothing.
    if (isOn && !m_isBraking) {
        ShowPart(m_stopLights, false);
        ShowPart(m_stopLights2, true);
    } else if (!isOn && m_isBraking) {
        ShowPart(m_stopLights, true);
        ShowPart(m_stopLights2, false);
    }
    m_isBraking = isOn;
}

void CPCar::SetExhaust(CPGameObject* exhaust, float nitro) {
    if (!exhaust)
        return;
    // With nitro the factor is random between 0.728 and 18.928, so the flames flicker; nitro 1
    // with a draw of 0.5 gives factor 9.828 and visibility -9.918, while nitro 0 gives -0.09 and
    // no flame.
    const float factor = nitro > 0.0f ? 0.728f + 18.2f * Random() : 72.8f;
    // Above -0.1 a flame sprite is not drawn: no nitro hides the flames.
    const float visibility = -(nitro * factor) - 0.09f;
    auto light = [visibility](CPGameObject* emitter) {
        if (emitter->GetRepresentationKind() != CPGameObject::REPRESENTATION_SPRITE)
            return;
        if (auto* sprite = static_cast<CPSprite*>(emitter->GetRepresentation()))
            sprite->SetDirection(D3DXVECTOR3(0.0f, 0.0f, 0.0f), visibility);
    };
    const auto& children = exhaust->GetChildren();
    // A part with exactly two children holds the emitters one level further down.
    if (children.size() == 2) {
        for (const CPRef<CPGameObject>& pipe : children) {
            for (const CPRef<CPGameObject>& emitter : pipe->GetChildren())
                light(emitter.Get());
        }
        return;
    }
    for (const CPRef<CPGameObject>& emitter : children)
        light(emitter.Get());
}

void CPCar::ApplyImpulse(const D3DXVECTOR3& point, const D3DXVECTOR3& impulse) {
    // The simulator takes the impulse first and the point second.
    if (CPhysBody* body = GetRigidBody())
        body->ApplyImpulse(impulse, point);
}

// --- Dynamics

void CPCar::OnPhysicsStep(CPhysController* controller, float timeStep) {
    CPhysBody* body = controller->GetRigidBody();
    const float dt = timeStep;

    const float bodySpeed = LengthOrZero(body->GetVelocity());
    // The slide timer rises while braking or steering past 0.65 at a speed above 3, capped at the
    // tuning's slide, and falls three times as fast; it weakens rear grip in UpdateWheels.
    if ((m_isBraking || std::fabs(m_steering) > 0.65f) && bodySpeed > 3.0f)
        m_slideTimer = std::min(m_slideTimer + dt, m_tuning.slide);
    else
        m_slideTimer = std::max(m_slideTimer - 3.0f * dt, 0.0f);

    m_bodyTransform = body->GetTransform();
    D3DXMatrixInverse(&m_inverseTransform, nullptr, &m_bodyTransform);

    // Every slot is cleared, also those beyond the wheel count, since only wheels in contact set
    // the flag again.
    for (SPWheel& wheel : m_wheels)
        wheel.isInContact = false;
    m_wheelsInContact = 0;
    D3DXVECTOR3 force, torque;

    m_velocity = body->GetVelocity();
    m_speed = LengthOrZero(m_velocity);

    // Steering 0 gives the car's local +Y; the direction is then flattened to the horizontal so
    // front forces stay level.
    m_steeringDirection = Rotate(D3DXVECTOR3(std::sin(m_steering), std::cos(m_steering), 0.0f), m_bodyTransform);
    m_steeringDirection.z = 0.0f;

    const int wheelCount = std::min(m_tuning.wheelCount, MAX_WHEELS);
    for (int i = 0; i < wheelCount; ++i)
        UpdateWheels(i, &force, &torque);

    // Dust timers advance once per frame with a little jitter; m_lastFrame is set only in
    // UpdateOncePerFrame, so before the level starts this test passes on every step.
    if (m_lastFrame != g_frameCount) {
        for (int i = 0; i < wheelCount; ++i)
            m_wheels[i].dustTimer += dt + 0.01f * Random();
    }
    // Runs every step, because wheel spin and wheel poses follow each step's speed.
    for (int i = 0; i < wheelCount; ++i)
        EmitDust(i, dt, m_velocity);

    const D3DXVECTOR3 axisX = Row(m_bodyTransform, 0);
    const D3DXVECTOR3 axisY = Row(m_bodyTransform, 1);
    // Opposes half of the velocity along the car's Y axis.
    force += axisY * (-Dot(axisY, m_velocity)) * 0.5f;

    const D3DXVECTOR3 forward = UnitOrZero(-axisY);
    // Forward is -Y; for example accelerationFront 10, nitro 1, dt 0.01 and jump 1 push with 10
    // units per step.
    const D3DXVECTOR3 nitro = forward * (100.0f * m_tuning.accelerationFront * m_nitro * dt * m_tuning.jump);
    // A hot engine pushes harder: at the cap of 120 the nitro force is 1.6 times as large.
    const float heatFactor = m_hasEngineSound ? 1.0f + m_engineHeat * 0.005f : 1.0f;
    force += nitro * heatFactor;
    controller->SetControllerForce(force);

    // With fewer than three wheels down the fly torque turns the car about its X axis.
    if (m_wheelsInContact < 3)
        torque += UnitOrZero(axisX) * m_tuning.fly;
    controller->SetControllerTorque(torque);

    const CPGameData* gameData = CPGameData::GetInstance();
    // Level start is checked here so that nothing of the per-frame work runs earlier.
    if (m_lastFrame != g_frameCount && gameData && gameData->IsLevelStarted())
        UpdateOncePerFrame();
}

void CPCar::UpdateOncePerFrame() {
    const CPRaceState* level = CPRaceState::GetInstance();
    CPPlayerCar* playerCar = level ? level->GetPlayerCar() : nullptr;
    // The engine runs in the world's time, as the car it drives: a slow machine's long frame
    // would burn it out in a quarter of the seconds the race gives it.
    const float dt = CPPhysics::GetWorldFrameTime();

    // Nitro heats the engine by 10 per second up to 120; from 119, about 11.9 seconds of nitro
    // from cold, the player's own car takes damage equal to its full health.
    if (m_nitro > 0.0f) {
        m_nitroTime += dt;
        if (m_hasEngineSound) {
            m_engineHeat = std::min(m_engineHeat + 10.0f * dt, 120.0f);
            if (m_engineHeat >= 119.0f && playerCar && playerCar == m_owner && !playerCar->IsDead())
                playerCar->Damage(playerCar->GetMaxHealth(), nullptr);
        }
        if (m_nitroSound && !m_nitroSound->IsPlaying())
            m_nitroSound->Play(0, DSBPLAY_LOOPING);
    }
    // Without nitro the engine cools at the same rate and the nitro loop stops.
    if (m_nitro <= 0.0f && m_hasEngineSound) {
        m_engineHeat = std::max(m_engineHeat - 10.0f * dt, 0.0f);
        if (m_nitroSound && m_nitroSound->IsPlaying())
            m_nitroSound->Stop();
    }
    SetExhaust(m_exhaust.Get(), m_nitro);

    if (m_engineSound) {
        if (!m_engineSound->IsPlaying())
            m_engineSound->Play(0, DSBPLAY_LOOPING);
        bool isAnyOnGround = false;
        // Only the first four wheels are consulted, whatever the wheel count.
        for (int i = 0; i < 4; ++i)
            isAnyOnGround = isAnyOnGround || m_wheels[i].isInContact;
        // At rest on the ground with moment 0, a and b are both 0.5 and the target is 0.5/3 + 0.2,
        // about 0.367; at speed 10 b is 1.5 and the target about 0.767.
        const float a = std::min(m_engineMoment * 0.3f + 0.5f, 10.0f) + (isAnyOnGround ? 0.0f : 0.5f);
        const float b = std::min(m_speed * m_speed * 0.01f + 0.5f, 3.0f);
        const CPCar* playerVehicle = playerCar ? playerCar->GetCar() : nullptr;
        // Doubles the pitch of every car while the player's car has fewer than three wheels down.
        const float m = playerVehicle && playerVehicle->GetWheelsInContact() < 3 ? 2.0f : 1.0f;
        const float target = (a * 0.33333334f + b * 0.4f) * m;
        // Moves a fraction dt of the gap each frame: at dt 0.02 two per cent of the way to the
        // target.
        m_enginePitch += (target - m_enginePitch) * dt;
        m_engineSound->SetFrequencyFactor(m_enginePitch);
    }
    m_lastFrame = g_frameCount;
}

void CPCar::UpdateWheels(int index, D3DXVECTOR3* force, D3DXVECTOR3* torque) {
    SPWheel& wheel = m_wheels[index];
    // A wheel with no sensor always reads as airborne.
    const float depth = wheel.sensor ? wheel.sensor->GetDetectDepth() : 0.0f;
    if (depth <= 0.0f) {
        wheel.isAirborne = true;
        return;
    }
    const bool isFront = IsFront(index);
    const SPCarTuning& t = m_tuning;
    const D3DXVECTOR3 contact = wheel.sensor->GetDetectContactPoint();
    wheel.isInContact = true;
    ++m_wheelsInContact;
    wheel.contactPoint = contact;
    wheel.isAirborne = false;

    // Example: radius 0.4, length 1.0 and depth 0.8 give reach 0.2; with a minimum radius of 0.3
    // the free mode drops the wheel by 0.2.
    const float reach = t.wheelRadius - (t.length - depth);
    const float minRadius = isFront ? t.frontMinRadius : t.backMinRadius;
    if (t.isFixedMax)
        wheel.dropOffset = t.wheelRadius - t.length;
    else
        wheel.dropOffset = t.isFixedMin ? minRadius : std::min(reach, minRadius);

    D3DXVECTOR3 normal = wheel.sensor->GetDetectNormal();
    // The normal is turned to point up, so the spring always pushes the body away from the ground.
    if (normal.z < 0.0f)
        normal = -normal;

    const D3DXVECTOR3 position = Row(m_bodyTransform, 3);
    const D3DXVECTOR3 axisX = Row(m_bodyTransform, 0);
    const D3DXVECTOR3 axisY = Row(m_bodyTransform, 1);
    const D3DXVECTOR3 direction = Rotate(wheel.sensor->GetLineUnitVector(), m_bodyTransform);
    const D3DXVECTOR3 start = Rotate(wheel.sensor->GetLinePos(), m_bodyTransform) + position;
    const D3DXVECTOR3 springArm = start - position;
    const CPhysBody* body = wheel.sensor->GetBody();

    // The spring force grows linearly with the sensor's penetration depth, with front and rear
    // stiffness apart.
    const D3DXVECTOR3 spring = normal * (depth * (isFront ? t.springFront : t.springRear));
    *force += spring;
    *torque += Cross(springArm, spring);

    const D3DXVECTOR3 springVelocity = body->GetVelocityAtPoint(springArm);
    const D3DXVECTOR3 damper = direction * (-Dot(springVelocity, direction)) * t.damping;
    *force += damper;
    *torque += Cross(springArm, damper);

    const D3DXVECTOR3 contactArm = contact - position;
    const D3DXVECTOR3 contactVelocity = body->GetVelocityAtPoint(contactArm);
    // Positive when the contact point moves forward along -Y; EmitDust turns it into wheel spin.
    wheel.longitudinalSpeed = -Dot(contactVelocity, axisY);

    // Side friction: a fixed force against the wheel's sideways sliding, whatever its speed.
    const D3DXVECTOR3 tangential = contactVelocity - normal * Dot(contactVelocity, normal);
    const D3DXVECTOR3 rolling = isFront ? m_steeringDirection : axisY;
    // The part of the ground-plane velocity that is neither along the normal nor along the wheel's
    // rolling direction.
    const D3DXVECTOR3 sideways = UnitOrZero(tangential - rolling * Dot(tangential, rolling));
    const D3DXVECTOR3 friction =
        isFront ? -t.frictionFront * sideways : -t.frictionBack * (1.0f - m_slideTimer) * sideways;
    const D3DXVECTOR3 flatFriction(friction.x, friction.y, 0.0f);
    *force += flatFriction;
    *torque += Cross(contactArm, flatFriction);

    // An unlocked car drives; a locked one brakes instead.
    if (!m_isLocked) {
        D3DXVECTOR3 drive;
        if (isFront) {
            drive = UnitOrZero(-m_steeringDirection);
        } else {
            // The ground's normal turned a quarter about the car's X axis: forward along the ground.
            D3DXMATRIX turn;
            D3DXMatrixRotationAxis(&turn, &axisX, 1.5707964f);
            drive = UnitOrZero(Rotate(normal, turn));
        }
        const D3DXVECTOR3 flat = UnitOrZero(D3DXVECTOR3(drive.x, drive.y, 0.0f));
        // Five times the climb angle of the drive direction: a 0.1-radian slope gives 0.5, so the
        // push is 1.5 times the acceleration.
        const float slope = 5.0f * std::fabs(std::acos(std::max(-1.0f, std::min(Dot(flat, drive), 1.0f))));
        if (m_drive != 0.0f) {
            const float acceleration = m_drive > 0.0f ? t.accelerationFront : t.accelerationBack;
            // The push is the full front or back acceleration whatever the throttle's size; only
            // its sign is taken from m_drive.
            const D3DXVECTOR3 push = drive * ((1.0f + slope) * acceleration * (m_drive > 0.0f ? 1.0f : -1.0f));
            *force += push;
            *torque += Cross(contactArm, push);
        }
        return;
    }

    const CPRaceState* level = CPRaceState::GetInstance();
    const bool isDecided = level && level->IsRaceDecided();
    // The lock brakes only a living car while the race is not yet decided.
    if (m_owner && m_owner->GetHealth() > 0.0f && !isDecided) {
        const D3DXVECTOR3 back = isFront ? -m_steeringDirection : -axisY;
        // Opposes the contact point's velocity along Y at twice its size; the torque is scaled by
        // the pitch inertion.
        const D3DXVECTOR3 brake = back * Dot(contactVelocity, axisY) * 2.0f;
        *force += brake;
        *torque += Cross(contactArm, brake * t.inertionPitch);
    }
}

void CPCar::EmitDust(int index, float timeStep, const D3DXVECTOR3& velocity) {
    SPWheel& wheel = m_wheels[index];
    const bool isFront = IsFront(index);
    // Rear wheels stop turning while braking; front wheels always turn.
    if (isFront || !m_isBraking) {
        if (wheel.isInContact)
            wheel.spin += timeStep * wheel.longitudinalSpeed / (m_tuning.wheelRadius / 2.0f);
        else
            wheel.spin -= timeStep * m_drive;
    }

    // Dust needs a wheel down, a squared speed above 40 (about 6.3) and the global dust setting.
    if (wheel.isInContact && Dot(velocity, velocity) > 40.0f && g_dust) {
        CPParticleEmission puff;
        puff.typeName = "pil_";
        puff.position = wheel.contactPoint + D3DXVECTOR3(0.0f, 0.0f, 0.25f);
        puff.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.5f);
        puff.startSize = 0.45f + 0.1f * Random();
        puff.growth = 1.0f;
        puff.lifetime = 2.0f;
        puff.isFading = true;
        const float spacing = m_hasEngineSound ? 1.5f : 5.0f;
        const D3DXVECTOR3 moved = puff.position - wheel.lastDustPosition;
        // At most 20 puffs per frame; a puff also needs squared distance from the last one of at
        // least a random 0.5 to 1 times spacing x size squared, e.g. 0.19 to 0.38 for spacing 1.5
        // and size 0.5, and 0.3 seconds of the wheel's dust timer.
        if (g_frameEffectCount < 20 &&
            (Random() + 1.0f) * 0.5f * spacing * puff.startSize * puff.startSize <= Dot(moved, moved) &&
            wheel.dustTimer >= 0.3f) {
            wheel.dustTimer = 0.0f;
            wheel.lastDustPosition = puff.position;
            ++g_frameEffectCount;
            EmitParticle(puff);
        }
    }

    // A wheel without a part still gets forces and dust but no pose.
    if (!wheel.object)
        return;
    const float yaw = isFront ? -m_steering : 0.0f;
    D3DXMATRIX pose;
    // The wheel spins about its X axis first and is then turned about Z; only front wheels turn,
    // by minus the steering angle.
    D3DXMatrixRotationX(&pose, wheel.spin);
    if (yaw != 0.0f) {
        D3DXMATRIX turn;
        D3DXMatrixRotationZ(&turn, yaw);
        D3DXMatrixMultiply(&pose, &pose, &turn);
    }
    D3DXQUATERNION rotation;
    D3DXQuaternionRotationMatrix(&rotation, &pose);
    wheel.object->SetRotation(rotation);
    // The wheel stays at its rest x and y and moves only in height, by the suspension drop.
    wheel.object->SetPosition(
        D3DXVECTOR3(wheel.restPosition.x, wheel.restPosition.y, wheel.dropOffset + wheel.restPosition.z));
}
