/*
 * Mirrors a DS3DLISTENER onto the OpenAL listener of the shared device. Each SetAllParameters
 * validates the record, stores it and writes it out at once, while rolloff is only parked on the
 * device for 3D buffers to read.
 */
#include "Platform/Audio/SoundListener.h"

#include "Platform/Audio/AlDevice.h"

namespace {
constexpr float SPEED_OF_SOUND = 343.3f;   // metres per second

DSVECTOR Cross(const DSVECTOR& a, const DSVECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// True when the squared length is below 1e-12, that is shorter than 1e-6; front × top vanishes
// when either is zero or they are parallel.
bool IsZero(const DSVECTOR& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z < 1e-12f;
}
}

// Pushes the default record so the OpenAL listener matches what GetAllParameters reports from the
// start.
CSoundListener::CSoundListener(std::shared_ptr<SAlDevice> device) : m_device(std::move(device)) {
    SetAllParameters(m_params, DS3D_IMMEDIATE);
}

CSoundListener::~CSoundListener() = default;

HRESULT CSoundListener::GetAllParameters(DS3DLISTENER* params) const {
    if (!params)
        return DSERR_INVALIDPARAM;
    *params = m_params;
    return S_OK;
}

HRESULT CSoundListener::SetAllParameters(const DS3DLISTENER& params, DWORD) {
    if (IsZero(Cross(params.vOrientFront, params.vOrientTop)) || params.flDistanceFactor <= 0.0f ||
        params.flRolloffFactor < 0.0f || params.flDopplerFactor < 0.0f)
        return DSERR_INVALIDPARAM;
    m_params = params;
    m_device->MakeCurrent();
    // Clears any pending error so the final check reflects only the calls below.
    alGetError();
    ALfloat v[3];
    ToAl(params.vPosition, v);
    alListenerfv(AL_POSITION, v);
    ToAl(params.vVelocity, v);
    alListenerfv(AL_VELOCITY, v);
    ALfloat orientation[6];
    ToAl(params.vOrientFront, orientation);
    ToAl(params.vOrientTop, orientation + 3);
    alListenerfv(AL_ORIENTATION, orientation);
    // Speeds are in world units: a unit of flDistanceFactor metres makes sound travel
    // proportionally fewer units per second.
    alSpeedOfSound(SPEED_OF_SOUND / params.flDistanceFactor);
    alDopplerFactor(params.flDopplerFactor);
    m_device->rolloffFactor = params.flRolloffFactor;
    return AlFailed() ? DSERR_GENERIC : S_OK;
}
