#include "Vehicles/PPlayerCar.h"

#include "Core/PGlobalTimer.h"
#include "Render/PRenderBlock.h"
#include "Sound/NSound.h"
#include "Vehicles/PCar.h"
#include "Core/PPhysicData.h"
#include "Vehicles/PPhysics.h"

namespace {

constexpr int CAR_PRIORITY = 200;

}  // namespace

CPPlayerCar::CPPlayerCar() : CPGameObject("PLAYER") {}

CPPlayerCar::~CPPlayerCar() = default;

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
        for (const char* name : {"lflarerear", "rflarerear"}) {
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

bool CPPlayerCar::Damage(float amount, CPGameObject* source) {
    (void)amount, (void)source;
    return true;
}

void CPPlayerCar::Update(float dt) {
    (void)dt;
    if (m_health <= 0.0f)
        m_deadTimer += g_deltaTime;
    if (m_isDead)
        return;
    if (g_physics)
        g_physics->SetVehicleControls(this, m_throttle, m_steering);
}

void CPPlayerCar::Draw(CPRenderBlock* queue, const CPPerspectiveCamera* view) {
    (void)view;
    if (queue)
        queue->AddObjectTree(CPRef<CPGameObject>(this));
}

bool CPPlayerCar::Respawn() {
    const bool wasRemoved = m_isRemoved;
    m_deadTimer = 0.0f;
    m_health = m_maxHealth;
    m_isDead = false;
    SetLocked(false);
    Activate(CAR_PRIORITY);
    if (wasRemoved) {
        Deactivate();
        if (const CPRef<CPPhysicData> physics = GetPhysicData())
            physics->RemoveFromPhysics();
        if (g_physics)
            g_physics->DeactivateObject(CPRef<CPGameObject>(this));
    }
    return wasRemoved;
}

void CPPlayerCar::UpdateWeapon(const D3DXVECTOR3& aim, const CPRef<CPGameObject>& target) {
    (void)aim, (void)target;
}
