/*
 * Implements a race car's controls, its sound helper and its per-step update. Control calls either
 * store throttle and steering or act on the vehicle at once, unless the car is locked. Update
 * passes the stored values to the physics through g_physics. Update advances the car's timers by
 * dt and handles a wreck's smoke and the player's game-over messages. It then runs the driver
 * display, the track reset, the timed effects, the engine temperature, the bonus checks, the hold
 * and any pending impulse, in that order. Sounds go through one SoundPlayer hook that all cars
 * share, with the audio system's sound table as the fallback.
 */
#include "Vehicles/PPlayerCar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Render/PParticleEmission.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCarDetail.h"

using namespace PlayerCarDetail;

namespace {

// 30 degrees: the direction arrow's threshold.
constexpr float ARROW_ANGLE = 0.5235988f;

// A function-local static, so the hook is built on first use whatever the order of static
// initialisation; every car shares this one slot.
CPPlayerCar::SoundPlayer& SoundPlayerSlot() {
    static CPPlayerCar::SoundPlayer player;
    return player;
}

// The sound table's way: the named sound when it exists.
bool PlayTableSound(const char* name, CPPlayerCar::ESoundAction action, const D3DXVECTOR3& position) {
    // Without an audio system the lookup yields null, and the sound is reported as missing.
    CNAudio* audio = CNAudio::GetInstance();
    CPRef<CNSound> sound = audio ? audio->GetSound(name) : nullptr;
    if (!sound)
        return false;
    using Action = CPPlayerCar::ESoundAction;
    if (action == Action::STOP) {
        sound->Stop();
        sound->Rewind();
        return true;
    }
    if (action == Action::START_UNLESS_PLAYING && sound->IsPlaying())
        return true;
    // STOP has already returned, and so has START_UNLESS_PLAYING for a playing sound, so only
    // actions that will play reach this placement.
    CNAudio::SetSoundPosition(sound, position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    if (action == Action::PLAY_RANGED)
        CNAudio::SetSoundDistances(sound, 0.0f, 200.0f);
    // A sound that is already playing is stopped and rewound first, so Play restarts it from the
    // beginning.
    if (sound->IsPlaying()) {
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, 0);
    return true;
}

// Turns the vector by the orientation's rotation without any translation; Update uses it to turn
// the local -Y axis into m_forward.
D3DXVECTOR3 Rotated(const D3DXVECTOR3& v, const D3DXQUATERNION& orientation) {
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &orientation);
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &rotation);
    return out;
}

}  // namespace

CPPlayerCar::CPPlayerCar() : CPGameObject("PLAYER") {}

CPPlayerCar::~CPPlayerCar() = default;

void CPPlayerCar::SetSoundPlayer(SoundPlayer player) { SoundPlayerSlot() = std::move(player); }

// An installed player takes over completely; the sound table is asked only when the slot is empty.
bool CPPlayerCar::PlaySound(const char* name, ESoundAction action, const D3DXVECTOR3& position) {
    if (SoundPlayerSlot())
        return SoundPlayerSlot()(name, action, position);
    return PlayTableSound(name, action, position);
}

CPCar* CPPlayerCar::GetCar() const {
    // Every vehicle of a car is a CPCar.
    return static_cast<CPCar*>(GetVehicleRaw());
}

void CPPlayerCar::SetControls(float throttle, float steering) {
    if (m_isLocked)
        return;
    // The throttle cut overrides any throttle that is asked for, but steering still passes: with
    // the cut set, SetControls(0.8, -0.3) stores 0 and -0.3.
    m_throttle = m_isThrottleCut ? 0.0f : throttle;
    m_steering = steering;
}

void CPPlayerCar::SetBrake(bool isOn) {
    if (m_isLocked)
        return;
    // In the slow state the brake shows only on the two rear flare parts, and the vehicle's stop
    // lights are left as they are.
    if (m_isSlow) {
        for (const char* name : REAR_FLARES) {
            if (CPRef<CPGameObject> flare = GetChild(name))
                flare->SetVisible(isOn);
        }
        return;
    }
    if (CPCar* car = GetCar())
        car->SetBrakeLights(isOn);
}

void CPPlayerCar::SetLocked(bool isLocked) {
    m_isLocked = isLocked;
    CPCar* car = GetCar();
    if (!car)
        return;
    // Only the vehicle's throttle is zeroed; m_throttle and m_steering stay stored.
    if (isLocked)
        car->SetControls(0.0f, m_steering);
    car->SetLocked(isLocked);
}

void CPPlayerCar::SetNitro(float amount) {
    float nitro = m_isLocked ? 0.0f : amount;
    if (nitro == 0.0f)
        nitro = 0.0f;   // no negative zero
    CPCar* car = GetCar();
    if (!car)
        return;
    car->SetNitro(nitro);
    // Nitro time is 0 while a positive nitro is set and 1 otherwise, which includes zero and
    // negative amounts.
    car->SetNitroTime(nitro > 0.0f ? 0.0f : 1.0f);
}

void CPPlayerCar::CutThrottle(float unused1, float unused2) {
    (void)unused1, (void)unused2;
    // The cut flag stays set, so after an unlock SetControls keeps storing throttle 0.
    m_isThrottleCut = true;
    if (!m_isLocked)
        m_throttle = 0.0f;
}

void CPPlayerCar::ApplyImpulse(const D3DXVECTOR3& point, const D3DXVECTOR3& impulse) {
    if (CPCar* car = GetCar())
        car->ApplyImpulse(point, impulse);
}

D3DXVECTOR3 CPPlayerCar::GetVelocity() const {
    const CPCar* car = GetCar();
    return car ? car->GetVelocity() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void CPPlayerCar::SetEngineVolume(float volume) {
    const CPCar* car = GetCar();
    // Cars whose vehicle reports no engine sound are left alone, and a null engine or nitro sound
    // is skipped in the loop.
    if (!car || !car->HasEngineSound())
        return;
    for (const CPRef<CNSound>& sound : {car->GetEngineSound(), car->GetNitroSound()}) {
        if (sound)
            sound->SetVolume(volume);
    }
}

void CPPlayerCar::Update(float dt) {
    // dt, not the frame time: the player's car takes several steps a frame, and the level's
    // restart of a wreck counts the world's seconds.
    m_clock += dt;
    if (m_health <= 0.0f)
        m_deadTimer += dt;
    CPCar* car = GetCar();
    // A fully damaged car that is also locked smokes and is marked dead; the dead check below then
    // skips the rest of the step.
    if (m_damageValue >= 100.0f && m_isLocked)
        UpdateWreck(dt, car);
    if (m_damageValue >= 100.0f && (m_carKind & KIND_PLAYER)) {
        if (!m_isDamageMessageSent) {
            Send("game_interface", "show_message", "proigrish!");
            Send("jeep", "game_over", "");
            m_isDamageMessageSent = true;
        }
        m_defeatTimer += dt;
        // The defeat message goes out once the timer reaches 3 s; setting the timer to 666 puts it
        // past the 20 s window, so the message is sent only once even though the timer keeps
        // growing.
        if (m_defeatTimer >= 3.0f && m_defeatTimer <= 20.0f) {
            Send("main", "defeat", "");
            m_defeatTimer = 666.0f;
        }
    }
    // Everything after this point needs a live car; a dead car keeps only its timers and its wreck
    // effects.
    if (m_isDead)
        return;

    if (m_isPlayerDriven)
        UpdateDriverDisplay(car, dt);
    m_forward = Rotated(D3DXVECTOR3(0.0f, -1.0f, 0.0f), GetOrientation());
    // The stuck timer grows only while the car is unlocked; ResetToTrack reads it.
    if (!m_isLocked)
        m_stuckTimer += dt;
    // Not forced, so the reset happens only when its own tests find the car off the track, falling
    // or stuck.
    ResetToTrack(false, false);
    if (m_timeBonusTimer > 0.0f)
        m_timeBonusTimer -= dt;
    if (m_resetCooldown > 0.0f)
        m_resetCooldown -= dt;
    if (m_isGloomScreen)
        UpdateGloomScreen(dt);
    if (m_isGloom)
        UpdateGloom(dt);
    if (m_isSlow)
        UpdateSlow(dt, car);
    UpdateEngineTemperature(dt);
    // The stored controls reach the vehicle here, after the timed effects above may have changed
    // them during this step.
    if (g_physics)
        g_physics->SetVehicleControls(this, m_throttle, m_steering);
    CheckBonuses();
    if (m_isHeld)
        UpdateHold(dt, car);
    // A queued impulse is used once and cleared, and it is dropped when there is no rigid body.
    if (m_hasPendingImpulse) {
        m_hasPendingImpulse = false;
        const CPRef<CPPhysicData> physics = GetPhysicData();
        if (CPhysBody* body = physics ? physics->GetRigidBody() : nullptr)
            body->ApplyImpulse(m_pendingImpulse, m_pendingImpulsePoint);
    }
    m_slamTimer += dt;
    // For the player's car the slam sound is stopped and rewound every time more than 0.5 s of dt
    // has passed.
    if (m_isPlayerDriven && m_slamTimer > 0.5f) {
        PlaySound("slam", ESoundAction::STOP, GetPosition());
        m_slamTimer = 0.0f;
    }
}

void CPPlayerCar::UpdateWreck(float dt, CPCar* car) {
    if (car)
        car->SetBrakeLights(true);
    for (const char* name : REAR_FLARES) {
        if (CPRef<CPGameObject> flare = GetChild(name))
            flare->SetVisible(false);
    }
    SetVisible(true);
    if (!(m_carKind & KIND_TRAFFIC)) {
        m_smokeTimer += dt;
        if (m_smokeTimer >= 0.5f) {
            // Each smoke puff drifts sideways by random amounts scaled by 1.7, rises at 3 plus a
            // random share of 0.4, and falls back under an acceleration of -1 on z.
            const float u3 = Random();
            const float u2 = Random();
            const float u1 = Random();
            CPParticleEmission smoke;
            smoke.typeName = "smoke3car";
            smoke.position = GetPosition();
            smoke.velocity = D3DXVECTOR3(1.7f * u1, 1.7f * u2, 3.0f + 0.4f * u3);
            smoke.acceleration = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
            smoke.startSize = 1000.0f;
            smoke.growth = 1.0f;
            smoke.lifetime = 2.5f;
            smoke.isFading = true;
            EmitParticle(smoke);
            m_smokeTimer = 0.0f;
        }
    }
    m_isDead = true;
}

void CPPlayerCar::UpdateDriverDisplay(const CPCar* car, float dt) {
    const CPRaceState* level = CPRaceState::GetInstance();
    int arrow = 0;
    if (level && level->GetPlayerLine()) {
        const CPLine* ahead = level->GetPlayerLine();
        // The walk goes 8 lines ahead, backwards on a reversed race; if the chain ends sooner,
        // ahead becomes null and the arrow stays 0.
        for (int i = 0; i < 8 && ahead; ++i)
            ahead = level->IsReversed() ? ahead->previous : ahead->next;
        if (ahead) {
            const float trackHeading = level->GetPlayerTrackAngle();
            const D3DXVECTOR3 a(std::cos(trackHeading), std::sin(trackHeading), 0.0f);
            const D3DXVECTOR3 b(std::cos(ahead->heading), std::sin(ahead->heading), 0.0f);
            // The arrow shows only when the headings differ by more than 30 degrees, and its sign
            // comes from the 2D cross product. For example, track heading 0 and ahead heading 1
            // rad give acos(0.54) = 1 > 0.52 and a cross product of 0.84 > 0, so the arrow is 1.
            if (ClampedAcos(a.x * b.x + a.y * b.y + a.z * b.z) > ARROW_ANGLE)
                arrow = a.x * b.y - b.x * a.y > 0.0f ? 1 : -1;
        }
    }

    if (car && car->GetSlideTimer() > 0.0f && car->GetSteering() != 0.0f) {
        m_driftTime += dt;
    } else {
        // A drift longer than 0.5 s is reported when it ends, truncated to tenths: 1.27 s becomes
        // 1.2.
        if (m_driftTime > 0.5f) {
            CPGameData* gameData = CPGameData::GetInstance();
            const std::string text = gameData ? gameData->GetString("drift_time") : std::string();
            char params[256];
            std::snprintf(params, sizeof(params), "time,%s,%f", text.c_str(),
                          double(std::trunc(m_driftTime * 10.0f) * 0.1f));
            Send("game_interface", "bonus_points2", params);
        }
        m_driftTime = 0.0f;
    }
    char arrowText[16];
    std::snprintf(arrowText, sizeof(arrowText), "%d", arrow);
    // The arrow is sent on every call, including 0, so the display clears itself.
    Send("game_interface", "update_arrows", arrowText);
}

void CPPlayerCar::UpdateEngineTemperature(float dt) {
    // The engine record's fifth and sixth numbers: heating and cooling per second.
    const float heating = float(m_engineRecord.stats[3]);
    const float cooling = float(m_engineRecord.stats[4]);
    const float before = m_engineTemperature;
    // Any nonzero throttle heats the engine, including reverse; the temperature stays within 0..1.
    if (m_throttle != 0.0f)
        m_engineTemperature = std::min(1.0f, m_engineTemperature + dt * heating);
    else
        m_engineTemperature = std::max(0.0f, m_engineTemperature - dt * cooling);
    // Messages go out only when the temperature crosses 0.8. For example, with heating 0.5 and dt
    // 1/60, going from 0.795 to 0.803 sends "1" once; staying hot sends nothing more.
    if (before < 0.8f && m_engineTemperature >= 0.8f)
        Send("gamemenu", "engine_temp", "1");
    else if (before >= 0.8f && m_engineTemperature < 0.8f)
        Send("gamemenu", "engine_temp", "0");
}
