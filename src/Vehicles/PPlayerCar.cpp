#include "Vehicles/PPlayerCar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/System/Rand.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticleEmission.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/PShadowMesh.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PWeaponLauncher.h"

namespace {

constexpr int CAR_PRIORITY = 200;
constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.5707964f;
// 30 degrees: the direction arrow's threshold.
constexpr float ARROW_ANGLE = 0.5235988f;
constexpr int SHADOW_LAYER = 120;
constexpr float SHADOW_DISTANCE_SQUARED = 10000.0f;
constexpr int MAX_FRAME_EFFECTS = 40;
const char* const FIRE_EFFECT = "fire1, 0, 0, 0.0, 0.075f, fire_, smoke_";
const char* const CRASH_HIDDEN_PARTS[] = {"w0", "w1", "w2", "w3", "glass"};
const char* const REAR_FLARES[] = {"lflarerear", "rflarerear"};

// rand() / 32767: a fresh uniform draw in [0, 1].
float Random() { return float(QrRand()) * 0.00003051851f; }

float DegreesToRadians(int degrees) { return float(degrees) * 0.017453292f; }

CPPlayerCar::SoundPlayer& SoundPlayerSlot() {
    static CPPlayerCar::SoundPlayer player;
    return player;
}

// The sound table's way: the named sound when it exists.
bool PlayTableSound(const char* name, CPPlayerCar::ESoundAction action, const D3DXVECTOR3& position) {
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
    CNAudio::SetSoundPosition(sound, position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    if (action == Action::PLAY_RANGED)
        CNAudio::SetSoundDistances(sound, 0.0f, 200.0f);
    if (sound->IsPlaying()) {
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, 0);
    return true;
}

void Send(const char* script, const char* command, const char* params) {
    CPScriptManager::Send(script, command, params);
}

void SetPartsVisible(CPGameObject& car, const char* const* names, int count, bool isVisible) {
    for (int i = 0; i < count; ++i) {
        if (CPRef<CPGameObject> part = car.FindObject(names[i]))
            part->SetVisible(isVisible);
    }
}

D3DXVECTOR3 Rotated(const D3DXVECTOR3& v, const D3DXQUATERNION& orientation) {
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &orientation);
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &rotation);
    return out;
}

D3DXVECTOR3 WorldPosition(const CPGameObject& object) {
    const D3DXMATRIX& world = object.GetWorldMatrix();
    return D3DXVECTOR3(world._41, world._42, world._43);
}

// Boxes overlap when on each axis the centres are at most the summed half extents apart.
bool BoxesOverlap(const CPAxisBox& a, const CPAxisBox& b) {
    return std::fabs(a.centre.x - b.centre.x) <= a.halfExtent.x + b.halfExtent.x &&
           std::fabs(a.centre.y - b.centre.y) <= a.halfExtent.y + b.halfExtent.y &&
           std::fabs(a.centre.z - b.centre.z) <= a.halfExtent.z + b.halfExtent.z;
}

// The direction of (0, 1, 0) turned by u c about Z and u' 2 pi about Y, then carried onto dir.
D3DXVECTOR3 Cone(const D3DXVECTOR3& dir, float angle) {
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

void EmitParticle(const CPParticleEmission& request) { CPCar::EmitParticle(request); }

}  // namespace

// ---- Particle spawners -----------------------------------------------------------------------

void SpawnCrashDebris(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, const D3DXVECTOR3* velocity,
                      int count) {
    (void)direction;
    const int n = std::min(count, MAX_FRAME_EFFECTS - g_frameEffectCount);
    if (n <= 0)
        return;
    g_frameEffectCount += n;
    const D3DXVECTOR3 v = *velocity;
    for (int i = 0; i < n; ++i) {
        const float a = DegreesToRadians(QrRand() % 360);
        const float b = DegreesToRadians(QrRand() % 360);
        const float s = 0.5f + 5.5f * Random();
        const D3DXVECTOR3 k(std::sin(b) * std::cos(a), std::sin(b) * std::sin(a), std::cos(b));

        CPParticleEmission piece;
        piece.typeName = "derbis";
        piece.position = *position;
        piece.velocity = v + k * s;
        const float f = Random();
        piece.acceleration = v * f + D3DXVECTOR3(0.0f, 0.0f, -9.8f);
        piece.startSize = 0.05f + 0.1f * Random();
        piece.lifetime = 2.0f + Random();
        EmitParticle(piece);

        if (i % 2 == 1) {
            CPParticleEmission dust;
            dust.typeName = "pil_";
            dust.position = *position;
            const float t = 0.5f + 10.5f * Random();
            dust.velocity = v + k * t;
            dust.startSize = 1.0f + 0.4f * Random();
            dust.growth = 0.5f;
            dust.lifetime = 1.0f + Random();
            dust.isFading = true;
            EmitParticle(dust);
        }
    }
}

void SpawnShellCasing(CPGameObject* weapon) {
    const D3DXVECTOR3 throwDirection(-1.0f, 0.0f, 2.0f);
    D3DXVECTOR3 e;
    D3DXVec3TransformNormal(&e, &throwDirection, &weapon->GetWorldMatrix());
    CPParticleEmission casing;
    casing.typeName = "gilze";
    casing.position = WorldPosition(*weapon);
    casing.velocity = e * (4.0f + Random());
    casing.acceleration = D3DXVECTOR3(0.0f, 0.0f, -24.8f);
    casing.startSize = 0.2f;
    casing.lifetime = 1.0f + Random();
    EmitParticle(casing);
}

// ---- Construction and controls -------------------------------------------------------------

CPPlayerCar::CPPlayerCar() : CPGameObject("PLAYER") {}

CPPlayerCar::~CPPlayerCar() = default;

void CPPlayerCar::SetSoundPlayer(SoundPlayer player) { SoundPlayerSlot() = std::move(player); }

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
    m_throttle = m_isThrottleCut ? 0.0f : throttle;
    m_steering = steering;
}

void CPPlayerCar::SetBrake(bool isOn) {
    if (m_isLocked)
        return;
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
    car->SetNitroTime(nitro > 0.0f ? 0.0f : 1.0f);
}

void CPPlayerCar::CutThrottle(float unused1, float unused2) {
    (void)unused1, (void)unused2;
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
    if (!car || !car->HasEngineSound())
        return;
    for (const CPRef<CNSound>& sound : {car->GetEngineSound(), car->GetNitroSound()}) {
        if (sound)
            sound->SetVolume(volume);
    }
}

// ---- Damage, crash, respawn, reset ---------------------------------------------------------

bool CPPlayerCar::Damage(float amount, CPGameObject* source) {
    if (source == this)
        return true;
    if (m_health <= 0.0f)
        return true;
    m_health -= amount;
    if (m_health > 0.0f)
        return true;
    CPRaceState* level = CPRaceState::GetInstance();
    if (level && level->IsGameOver())
        return true;
    m_health = 0.0f;
    if (m_isCrashed)
        return false;
    Crash(amount);
    return false;
}

void CPPlayerCar::Crash(float amount) {
    CPCar* car = GetCar();
    if (car)
        car->SetEngineHeat(0.0f);
    m_isCrashed = true;
    m_isDead = true;

    const D3DXVECTOR3 position = GetPosition();
    PlaySound("crash2", ESoundAction::PLAY, position);
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 debrisVelocity(0.0f, 0.0f, 7.0f);
    SpawnCrashDebris(&position, &up, &debrisVelocity, 30);
    UseAlternateMaterial();

    if (CPRenderObjectLibrary* library = CPRenderObjectLibrary::GetInstance()) {
        m_fireEffect = library->CreateParticleSystemFromParams(FIRE_EFFECT);
        if (m_fireEffect)
            AddChild(m_fireEffect);
    }
    Activate(CAR_PRIORITY);
    SetPosition(GetPosition());
    UpdateTransforms();
    SetLocked(true);

    const bool isElimination = amount == m_maxHealth + 1.0f;
    CPRaceState* level = CPRaceState::GetInstance();
    if (level && level->GetPlayerCar() == this) {
        if (amount == m_maxHealth)
            Send("game_interface", "show_message", "overheat!");
        else if (isElimination)
            m_isRemoved = true;
        else
            Send("game_interface", "checkpoint", "youcrashed!,1");
        level->StartWreckShot();
    } else if (isElimination) {
        m_isRemoved = true;
    } else {
        Send("game_interface", "checkpoint", "crashed!,1");
    }
    SetPartsVisible(*this, CRASH_HIDDEN_PARTS, 5, false);
}

bool CPPlayerCar::Respawn() {
    const bool wasRemoved = m_isRemoved;
    m_deadTimer = 0.0f;
    m_health = m_maxHealth;
    m_isCrashed = false;
    m_isDead = false;
    m_isLocked = false;
    if (CPCar* car = GetCar())
        car->SetLocked(false);
    m_damageValue = 0.0f;
    Activate(CAR_PRIORITY);
    SetPartsVisible(*this, CRASH_HIDDEN_PARTS, 5, true);
    RestoreMaterial();
    if (m_fireEffect) {
        const std::vector<CPRef<CPGameObject>>& children = GetChildren();
        if (std::find(children.begin(), children.end(), m_fireEffect) != children.end()) {
            m_fireEffect->Deactivate();
            RemoveChild(m_fireEffect);
        }
    }
    if (!wasRemoved) {
        ResetToTrack(true, false);
        if (m_isPlayerDriven)
            Send("jeep", "respawn", "");
        return false;
    }
    Deactivate();
    if (const CPRef<CPPhysicData> physics = GetPhysicData())
        physics->RemoveFromPhysics();
    if (g_physics)
        g_physics->DeactivateObject(CPRef<CPGameObject>(this));
    return true;
}

void CPPlayerCar::ResetToTrack(bool isForced, bool unused) {
    (void)unused;
    if (m_health <= 0.0f)
        return;
    CPRaceState* level = CPRaceState::GetInstance();
    const D3DXVECTOR3 position = GetPosition();

    const D3DXVECTOR3 v = GetVelocity();
    const bool isFalling = position.z + 10.0f < g_playerTerrainHeight &&
                           v.z * v.z > 1.5f * (v.x * v.x + v.y * v.y) && v.z < -8.0f;
    bool isStuck = false;
    if (m_stuckTimer > 2.0f) {
        const D3DXVECTOR3 moved = m_lastCheckPosition - position;
        isStuck = D3DXVec3LengthSq(&moved) < 1.0f && !m_isPlayerDriven && level && level->GetResetClock() > 0.2f;
        m_lastCheckPosition = position;
        m_stuckTimer = 0.0f;
    }
    if (m_isLocked || m_resetCooldown > 0.0f)
        return;

    const CPRef<CPPhysicData> physics = GetPhysicData();
    CPhysBody* body = physics ? physics->GetRigidBody() : nullptr;
    const bool hasNoTerrain = body && physics->GetCandidateCount() == 0;
    if (!hasNoTerrain && !isForced && !isFalling && !isStuck)
        return;

    // Without a level or a path spline there is no track to be put back on.
    const CPRef<CPSpline> spline = level ? level->GetCurrentPathSpline() : nullptr;
    if (!spline)
        return;
    const std::vector<CPSplineSegment>& segments = spline->GetSegments();
    CPLine* node = m_currentLine >= 0 && size_t(m_currentLine) < segments.size() ? segments[size_t(m_currentLine)].node
                                                                                 : spline->GetFirstNode();
    if (!node)
        return;

    level->SetResetClock(0.0f);
    m_resetCooldown = 1.0f;
    const bool isFollowed = level->GetPlayerCar() == this;
    if (isFollowed) {
        m_fadeTimer = 0.0f;
        m_isFadeToBlack = true;
        m_isFadeBack = false;
    }

    const int offset = m_isPlayerDriven ? 0 : (level->IsReversed() ? 1 : -1);
    float range = 200.0f;
    spline->GetClosestPoint(position, range, offset, node);

    if (body) {
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        body->SetForce(zero);
        body->SetTorque(zero);
        body->SetAngularMomentum(zero);
        body->SetVelocity(zero);
    }

    D3DXVECTOR3 place = node->end;
    for (const D3DXVECTOR3* candidate : {&node->start, &node->centre, &node->end}) {
        if (IsPlaceFree(*candidate)) {
            place = *candidate;
            break;
        }
    }
    const float highest = HighestTerrainAt(place);
    // A cell without terrain has no height to stand on: the node's own height is the track's.
    place.z = (highest == CPTerrainGrid::EMPTY_HEIGHT ? place.z : highest) + 2.0f;
    SetPosition(place);

    range = 200.0f;
    const float heading = spline->GetClosestPoint(place, range, 0, node) + (level->IsReversed() ? 0.0f : PI);
    D3DXQUATERNION rotation;
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    D3DXQuaternionRotationAxis(&rotation, &up, heading + HALF_PI);
    if (isFollowed)
        level->SetChaseHeading(heading);
    SetRotation(rotation);
    UpdateTransforms();
}

bool CPPlayerCar::IsPlaceFree(const D3DXVECTOR3& point) const {
    const CPRaceState* level = CPRaceState::GetInstance();
    auto isClear = [&](const CPPlayerCar* other) {
        return !BoxesOverlap(GetVisibilityBox(), other->GetVisibilityBox()) &&
               !other->GetVisibilityBox().IntersectsSphere(point, 5.0f);
    };
    for (const CPRef<CPPlayerCar>& other : level->GetComputerCars()) {
        if (other.Get() != this && !isClear(other.Get()))
            return false;
    }
    const CPPlayerCar* followed = level->GetPlayerCar();
    return !followed || followed == this || isClear(followed);
}

float CPPlayerCar::HighestTerrainAt(const D3DXVECTOR3& point) {
    if (!g_physics || g_physics->GetTerrain().IsEmpty())
        return CPTerrainGrid::EMPTY_HEIGHT;
    int column = 0, row = 0;
    g_physics->GetTerrainCell(point, &column, &row);
    return g_physics->GetTerrain().GetCell(column, row).highest;
}

// ---- Per-frame update ------------------------------------------------------------------------

void CPPlayerCar::Update(float dt) {
    if (m_health <= 0.0f)
        m_deadTimer += g_deltaTime;
    CPCar* car = GetCar();
    if (m_damageValue >= 100.0f && m_isLocked)
        UpdateWreck(dt, car);
    if (m_damageValue >= 100.0f && (m_carKind & KIND_PLAYER)) {
        if (!m_isDamageMessageSent) {
            Send("game_interface", "show_message", "proigrish!");
            Send("jeep", "game_over", "");
            m_isDamageMessageSent = true;
        }
        m_defeatTimer += dt;
        if (m_defeatTimer >= 3.0f && m_defeatTimer <= 20.0f) {
            Send("main", "defeat", "");
            m_defeatTimer = 666.0f;
        }
    }
    if (m_isDead)
        return;

    if (m_isPlayerDriven)
        UpdateDriverDisplay(car);
    m_forward = Rotated(D3DXVECTOR3(0.0f, -1.0f, 0.0f), GetOrientation());
    if (!m_isLocked)
        m_stuckTimer += dt;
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
    if (g_physics)
        g_physics->SetVehicleControls(this, m_throttle, m_steering);
    CheckBonuses();
    if (m_isHeld)
        UpdateHold(dt, car);
    if (m_hasPendingImpulse) {
        m_hasPendingImpulse = false;
        const CPRef<CPPhysicData> physics = GetPhysicData();
        if (CPhysBody* body = physics ? physics->GetRigidBody() : nullptr)
            body->ApplyImpulse(m_pendingImpulse, m_pendingImpulsePoint);
    }
    m_slamTimer += dt;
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

void CPPlayerCar::UpdateDriverDisplay(const CPCar* car) {
    const CPRaceState* level = CPRaceState::GetInstance();
    int arrow = 0;
    if (level && level->GetPlayerLine()) {
        const CPLine* ahead = level->GetPlayerLine();
        for (int i = 0; i < 8 && ahead; ++i)
            ahead = level->IsReversed() ? ahead->previous : ahead->next;
        if (ahead) {
            const float trackHeading = level->GetPlayerTrackAngle();
            const D3DXVECTOR3 a(std::cos(trackHeading), std::sin(trackHeading), 0.0f);
            const D3DXVECTOR3 b(std::cos(ahead->heading), std::sin(ahead->heading), 0.0f);
            if (ClampedAcos(a.x * b.x + a.y * b.y + a.z * b.z) > ARROW_ANGLE)
                arrow = a.x * b.y - b.x * a.y > 0.0f ? 1 : -1;
        }
    }

    if (car && car->GetSlideTimer() > 0.0f && car->GetSteering() != 0.0f) {
        m_driftTime += g_deltaTime;
    } else {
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
    Send("game_interface", "update_arrows", arrowText);
}

void CPPlayerCar::UpdateEngineTemperature(float dt) {
    // The engine record's fifth and sixth numbers: heating and cooling per second.
    const float heating = float(m_engineRecord.stats[3]);
    const float cooling = float(m_engineRecord.stats[4]);
    const float before = m_engineTemperature;
    if (m_throttle != 0.0f)
        m_engineTemperature = std::min(1.0f, m_engineTemperature + dt * heating);
    else
        m_engineTemperature = std::max(0.0f, m_engineTemperature - dt * cooling);
    if (before < 0.8f && m_engineTemperature >= 0.8f)
        Send("gamemenu", "engine_temp", "1");
    else if (before >= 0.8f && m_engineTemperature < 0.8f)
        Send("gamemenu", "engine_temp", "0");
}

// ---- Drawing and shadow --------------------------------------------------------------------

bool CPPlayerCar::CreateShadow() {
    m_currentLine = 0;
    m_isRemoved = false;
    m_isDead = false;
    m_isCrashed = false;
    CPRenderObjectLibrary* library = CPRenderObjectLibrary::GetInstance();
    m_shadow = library ? library->LoadRenderObject("shadow.rdf", SHADOW_LAYER, false) : nullptr;
    if (!m_shadow)
        return true;
    CPMaterialLibrary* materials = CPMaterialLibrary::GetInstance();
    const CPCar* car = GetCar();
    if (materials && m_shadow->GetRepresentationKind() == REPRESENTATION_RENDER_OBJECT) {
        const std::vector<std::string> textures = {car ? car->GetShadowName() : std::string()};
        static_cast<CPRenderObject*>(m_shadow->GetRepresentation())
            ->SetMaterial(materials->GetMaterial(SHADOW_LAYER, "shadow.fx", textures));
    }
    m_shadow->SetVisible(true);
    m_shadow->SetScript(nullptr);
    m_shadow->SetStatic(true);
    m_shadow->SetFlagRecursive(true);
    if (auto* renderable = dynamic_cast<CPRenderable*>(m_shadow->GetRepresentation()))
        renderable->SetStatic(false);
    return true;
}

void CPPlayerCar::Draw(CPRenderBlock* queue, const CPPerspectiveCamera* view) {
    const CPAxisBox& box = GetVisibilityBox();
    if (queue && (!view || view->IsBoxInFrustum(box.min, box.max))) {
        queue->AddObjectTree(CPRef<CPGameObject>(this));
        const D3DXVECTOR3 toEye = view ? view->GetEye() - GetPosition() : D3DXVECTOR3();
        if (view && m_shadow && D3DXVec3LengthSq(&toEye) < SHADOW_DISTANCE_SQUARED) {
            RebuildShadow();
            queue->AddObject(m_shadow);
        }
    }
    const CPRaceState* level = CPRaceState::GetInstance();
    if (!level || level->GetPlayerCar() != this)
        return;
    CPRender* render = CPRender::GetInstance();
    auto setFade = [render](float value) {
        if (render)
            render->SetFade(value);
    };
    if (m_isFadeBack) {
        m_fadeTimer += g_deltaTime;
        setFade(m_fadeTimer * 2.5f);
        if (m_fadeTimer >= 0.4f) {
            m_isFadeBack = false;
            m_isFadeToBlack = false;
            setFade(1.0f);
        }
    }
    if (m_isFadeToBlack) {
        m_fadeTimer += g_deltaTime;
        setFade((0.1f - m_fadeTimer) * 10.0f);
        if (m_fadeTimer >= 0.1f) {
            m_isFadeToBlack = false;
            m_isFadeBack = true;
            setFade(0.0f);
            m_fadeTimer = 0.0f;
        }
    }
}

void CPPlayerCar::RebuildShadow() {
    const CPRef<CPPhysicData> physics = GetPhysicData();
    // The decal is built into a mesh: a shadow model without one keeps what it has.
    if (!g_physics || !physics || m_shadow->GetRepresentationKind() != REPRESENTATION_RENDER_OBJECT)
        return;
    const CPTerrainGrid& terrain = g_physics->GetTerrain();
    SPShadowTerrain view;
    view.vertices = terrain.GetVertices().data();
    view.vertexStride = int(sizeof(D3DXVECTOR3));
    view.vertexCount = int(terrain.GetVertices().size());
    view.triangles = terrain.GetTriangles().data();
    view.triangleStride = int(sizeof(SPhysTriangle));
    view.triangleCount = int(terrain.GetTriangles().size());
    BuildShadowMesh(m_shadow.Get(), GetWorldMatrix(), view, physics->GetCandidateBuffer(),
                    physics->GetCandidateCount());
}

// ---- Bonuses and gloom ---------------------------------------------------------------------

namespace {

void RebuildMinMax(CPAxisBox& box) {
    box.min = box.centre - box.halfExtent;
    box.max = box.centre + box.halfExtent;
}

// An effect of the weapon table at the pick-up.
void FireEffect(const char* name, const D3DXVECTOR3& position) {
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
    if (m_modelName == "uaz")
        c.SetFromBoundingBox(GetOwnBox());
    float divisor = 3.3f;
    if (name == "empty") {
        const CPRef<CPGameObject> beacon = bonus.FindObject("v_bii");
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
        if (std::fabs(b.centre[axis] - c.centre[axis]) > (c.halfExtent[axis] + b.halfExtent[axis]) / divisor)
            return false;
    }

    const bool isTraffic = (m_carKind & KIND_TRAFFIC) != 0;
    const bool isPlayer = (m_carKind & KIND_PLAYER) != 0;
    const bool isDay = (m_carKind & (KIND_DAY | KIND_TRAFFIC)) != 0;
    const bool isNight = (m_carKind & (KIND_NIGHT | KIND_TRAFFIC)) != 0;
    const D3DXVECTOR3 at = bonus.GetPosition();
    CPCar* car = GetCar();
    auto message = [isPlayer](const char* text) {
        if (isPlayer)
            Send("game_interface", "show_message", text);
    };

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
            m_holdTimer = 2.0f;
        }
        message("uskorenie!");
        Send("main", "update_bonus_list", "axel");
        return true;
    }
    if (!isTraffic && bonus.FindObject("glow2")) {
        const CPRef<CPGameObject> leftFlare = GetChild(REAR_FLARES[0]);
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
        if (g_totalTime - m_lastSphereTime >= 1.0)
            m_sphereHitCount = 0;
        if (m_sphereHitCount < 10) {
            const float speed = car ? car->GetSpeed() : 0.0f;
            const float m = std::min(speed * 2.4f * mass * 0.1f, 300.0f);
            if (m_sphereHitCount == 0)
                m_spherePushDirection = D3DXVECTOR3(position.x - at.x, position.y - at.y, position.z);
            if (car)
                car->ApplyImpulse(position, D3DXVECTOR3(m * m_spherePushDirection.x, m * m_spherePushDirection.y,
                                                        2.0f * mass));
            m_timeBonusTimer = 4.0f;
            ++m_sphereHitCount;
            m_lastSphereTime = g_totalTime;
        }
        return false;
    }
    if (!isTraffic && bonus.FindObject("portal_a")) {
        FireEffect("sparks4_gloom", at);
        PlaySound("enter_sumrak", ESoundAction::PLAY_RANGED, at);
        m_isGloom = true;
        m_gloomTimer = 0.0f;
        message("uron_x2!");
        CPRaceState* level = CPRaceState::GetInstance();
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
    if (isNight && name == "light") {
        SetLocked(true);
        m_isHeld = true;
        m_holdTimer = 0.0f;
        return false;
    }
    if (isDay && name == "halo" && g_totalTime - m_lastHaloTime >= 0.2) {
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
        if (D3DXVec3LengthSq(&impulse) > 160000.0f) {
            D3DXVec3Normalize(&impulse, &impulse);
            impulse *= 400.0f;
        }
        ApplyImpulse(position, impulse);
        SetTimeBonus(4.0f);
        m_lastHaloTime = g_totalTime;
    }
    return false;
}

void CPPlayerCar::ShowSlowBrake(CPCar* car) {
    if (car)
        car->SetBrakeLights(true);
    const CPRef<CPGameObject> leftFlare = GetChild(REAR_FLARES[0]);
    if (leftFlare && !leftFlare->IsVisible()) {
        for (const char* name : REAR_FLARES) {
            if (CPRef<CPGameObject> flare = GetChild(name))
                flare->SetVisible(false);
        }
    }
}

void CPPlayerCar::UpdateGloomScreen(float dt) {
    m_gloomScreenTimer += dt;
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
    if (followed && followed->IsGloom()) {
        SetVisible(true);
        if (followed != this || level->GetCameraMode() == 0)
            EmitGloomSparks();
    } else {
        SetVisible(false);
    }
    m_gloomTimer += dt;
    if (m_gloomTimer >= 15.0f) {
        m_isGloom = false;
        if (!(m_carKind & KIND_PLAYER))
            SetVisible(true);
    }
}

void CPPlayerCar::EmitGloomSparks() {
    if (g_psystems <= 0)
        return;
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
        speed = squared < 1e-6f ? 0.0f : std::sqrt(squared);
    }
    if (m_slowTimer >= 4.0f || speed < 10.0f) {
        m_isSlow = false;
        const CPRef<CPGameObject> leftFlare = GetChild(REAR_FLARES[0]);
        if (car && leftFlare && !leftFlare->IsVisible())
            car->SetBrakeLights(false);
    }
}

void CPPlayerCar::UpdateHold(float dt, CPCar* car) {
    m_holdTimer += dt;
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

// ---- Weapons -------------------------------------------------------------------------------

namespace {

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
            const std::string* names[WEAPON_SLOTS] = {&setup.weapon1, &setup.weapon2, &setup.weapon3};
            m_weaponName = *names[m_weaponIndex];
        }
        m_weaponModel = m_weaponName.empty() ? nullptr : FindObject(m_weaponName);
        if (m_weaponModel)
            m_weaponModel->SetVisible(true);
        if (const CPWeaponInfo* record = gameData ? gameData->GetWeapons().Find(m_weaponName) : nullptr)
            m_weaponRecord = *record;
        const std::string flareName = "flare_" + m_weaponName;
        const std::string flareNames[4] = {flareName, flareName + "_01", flareName + "_02", flareName + "_03"};
        for (int i = 0; i < 4; ++i) {
            m_flares[i] = FindObject(flareNames[i]);
            if (m_flares[i])
                m_flares[i]->SetVisible(false);
        }
        m_flareIndex = 3;
        m_firingKind = FiringKindOf(m_weaponName);
        if (m_weaponModel && m_weaponIndex < WEAPON_SLOTS && m_ammunition[m_weaponIndex] < 0.0f)
            m_isFireBlocked = true;
    }
    UpdateWeapon(m_aimPoint, nullptr);
}

void CPPlayerCar::UpdateWeapon(const D3DXVECTOR3& aim, const CPRef<CPGameObject>& target) {
    if (m_isDead)
        return;
    m_aimPoint = aim;
    if (!m_weaponModel)
        return;

    if (m_firingKind == KIND_FLAMES) {
        m_shotTimer -= g_deltaTime;
        while (m_shotTimer <= 0.0f) {
            for (const CPRef<CPGameObject>& object : m_flameHitSet) {
                const D3DXVECTOR3 at = object->GetPosition();
                object->Damage(at, at - GetPosition(), float(m_weaponRecord.stats[3]), nullptr, false);
                object->AttachFlame(1);
            }
            m_shotTimer += 0.2f;
        }
    }
    // What flames touched counts only for a tick that falls due in the next call.
    m_flameHitSet.clear();

    if (m_firingKind == KIND_HEAVY_GUN && m_isFireRequested) {
        m_barrelAngle += g_deltaTime * 10.5f;
        if (const CPRef<CPGameObject> barrel = m_weaponModel->FindObject("stvol")) {
            D3DXQUATERNION spin;
            const D3DXVECTOR3 axis(0.0f, 1.0f, 0.0f);
            D3DXQuaternionRotationAxis(&spin, &axis, m_barrelAngle);
            barrel->SetRotation(spin);
        }
    }

    float elevation = 0.0f;
    const D3DXVECTOR3 aimDirection = AimWeapon(aim, target, &elevation);

    // Between shots the countdown runs down by the frame time; a shot needs it below 0.
    m_fireCountdown -= g_deltaTime;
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
    const bool isUsable = magazine * m_ammunitionFactor != 0.0f && m_fireRateFactor * rate != 0.0f;
    const float cost = isUsable ? pellets / (magazine * m_ammunitionFactor) : 0.0f;
    float left = ammunition - cost;
    if (isUsable && m_firingKind != KIND_NONE && ammunition >= cost) {
        FireShot(aimDirection, elevation);
        m_fireCountdown = 1.0f / (m_fireRateFactor * rate);
        ammunition -= cost;
        left = ammunition;
    }
    if (left < cost)
        m_isFireBlocked = true;
    Send("gamemenu", "update_game_interface", "");
}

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
        fire("rocket1", muzzle, D3DXVECTOR3(dir.x, dir.y, elevation), m_weaponModel);
        break;
    case KIND_PLASMA:
        // The plasma shot starts at its owner, the flare shown.
        fire("plazma", D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f), m_flares[m_flareIndex]);
        break;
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

void CPPlayerCar::OnFlameParticle(CPObject* owner, SPParticle* particle) {
    auto* car = dynamic_cast<CPPlayerCar*>(owner);
    CPRaceState* level = CPRaceState::GetInstance();
    if (!car || !level)
        return;
    CPGameObjectSet near;
    level->CollectObjectsInRange(particle->position, particle->size, near);

    const D3DXVECTOR3 path = particle->position - particle->emittedAt;
    const float length = D3DXVec3Length(&path);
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
