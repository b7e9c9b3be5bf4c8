#include "Vehicles/PPlayerCar.h"

#include "Sound/NSound.h"
#include "Vehicles/PCar.h"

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
