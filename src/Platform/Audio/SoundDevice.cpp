#include "Platform/Audio/SoundDevice.h"

#include <AL/alext.h>

#include "Platform/Audio/AlDevice.h"
#include "Platform/Audio/MusicStream.h"
#include "Platform/Audio/SoundBuffer.h"
#include "Platform/Audio/SoundListener.h"

namespace {
// Every sound holds a source of its own, as every sound had a buffer of its own before; the
// library's default of 256 would refuse sounds long before memory runs short.
constexpr ALCint MONO_SOURCES = 2048;
constexpr ALCint STEREO_SOURCES = 512;
}

SAlDevice::~SAlDevice() {
    if (context) {
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device)
        alcCloseDevice(device);
}

void SAlDevice::MakeCurrent() const {
    if (alcGetCurrentContext() != context)
        alcMakeContextCurrent(context);
}

bool SAlDevice::IsConnected() const {
    if (!alcIsExtensionPresent(device, "ALC_EXT_disconnect"))
        return true;
    ALCint connected = 1;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected != 0;
}

CSoundDevice::CSoundDevice(std::shared_ptr<SAlDevice> device) : m_device(std::move(device)) {}

CSoundDevice::~CSoundDevice() = default;

HRESULT CSoundDevice::Create(std::unique_ptr<CSoundDevice>& out) {
    out.reset();
    auto state = std::make_shared<SAlDevice>();
    state->device = alcOpenDevice(nullptr);
    if (!state->device)
        return DSERR_NODRIVER;
    const ALCint attributes[] = {ALC_MONO_SOURCES, MONO_SOURCES, ALC_STEREO_SOURCES, STEREO_SOURCES, 0};
    state->context = alcCreateContext(state->device, attributes);
    if (!state->context)
        return DSERR_NODRIVER;
    state->MakeCurrent();
    // The falloff of DirectSound: full volume inside the minimum distance, inverse distance
    // up to the maximum distance, constant beyond it.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alGetError();
    out.reset(new CSoundDevice(std::move(state)));
    return S_OK;
}

HRESULT CSoundDevice::SetPrimaryFormat(const WAVEFORMATEX& format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels == 0)
        return DSERR_BADFORMAT;
    // Checked here: a reset that fails leaves the output disconnected for good.
    if (format.nSamplesPerSec < DSBFREQUENCY_MIN || format.nSamplesPerSec > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    if (GetMixFrequency() == format.nSamplesPerSec)
        return S_OK;
    using ResetFn = ALCboolean(ALC_APIENTRY*)(ALCdevice*, const ALCint*);
    ResetFn reset = nullptr;
    if (alcIsExtensionPresent(m_device->device, "ALC_SOFT_HRTF"))
        reset = reinterpret_cast<ResetFn>(alcGetProcAddress(m_device->device, "alcResetDeviceSOFT"));
    if (!reset)
        return S_OK;   // the device keeps its own rate; sounds still play at theirs
    const ALCint attributes[] = {ALC_FREQUENCY, static_cast<ALCint>(format.nSamplesPerSec), ALC_MONO_SOURCES,
                                 MONO_SOURCES, ALC_STEREO_SOURCES, STEREO_SOURCES, 0};
    return reset(m_device->device, attributes) ? S_OK : DSERR_GENERIC;
}

DWORD CSoundDevice::GetMixFrequency() const {
    ALCint frequency = 0;
    alcGetIntegerv(m_device->device, ALC_FREQUENCY, 1, &frequency);
    return static_cast<DWORD>(frequency);
}

HRESULT CSoundDevice::CreateSoundBuffer(const DSBUFFERDESC& desc, std::unique_ptr<CSoundBuffer>& out) {
    return CSoundBuffer::Create(m_device, desc, out);
}

HRESULT CSoundDevice::CreateListener(std::unique_ptr<CSoundListener>& out) {
    out.reset(new CSoundListener(m_device));
    return S_OK;
}

HRESULT CSoundDevice::CreateMusicStream(std::unique_ptr<CMusicStream>& out) {
    return CMusicStream::Create(m_device, out);
}
