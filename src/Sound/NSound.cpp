/*
 * Wraps one sound-library buffer per wave file. The constructor opens the file, creates a buffer
 * of the file's size (with 3D control when is3D is 1), fills it and registers the sound in
 * g_liveSounds, so the global volume and pitch setters reach it. Fill and Play both go through
 * RestoreBuffer, which retries a lost buffer a bounded number of times; Play refills and rewinds a
 * restored buffer before playing. Volume maps to a negative attenuation by a fourth-power curve,
 * and the play frequency is the buffer's base frequency times g_soundPitch.
 */
#include "Sound/NSound.h"

#include <cstring>

#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Platform/Audio/SoundBuffer.h"
#include "Platform/Audio/SoundDevice.h"
#include "Platform/System/Clock.h"
#include "Sound/PWaveFile.h"
#include "Sound/SoundErrorLog.h"

float g_soundEffectVolume = 0.0f;
float g_soundPitch = 1.0f;
// Holds each sound whose constructor got a buffer; only these are removed again in the destructor.
std::list<CNSound*> g_liveSounds;

namespace {
// A lost buffer is retried this often, 10 ms apart, before the play is given up: an output
// that stays gone must not hang the frame. A sound that gave up tries once, without waiting,
// at each later play.
constexpr int RESTORE_ATTEMPTS = 3;
constexpr DWORD RESTORE_WAIT_MS = 10;
}

// Volume 1 gives 0. Volume 0.5 gives quiet 0.5, 0.5^4 = 0.0625, times -7000 = -437. Volume 0 gives
// -7000. Because the power is even, volume 2 also gives -7000.
LONG VolumeToAttenuation(float volume) {
    float quiet = 1.0f - volume;
    return static_cast<LONG>(-7000.0f * (quiet * quiet * quiet * quiet));
}

void SetAllSoundsVolume(float volume) {
    g_soundEffectVolume = volume;
    for (CNSound* sound : g_liveSounds)
        sound->ApplyVolume();
}

void SetSoundPitch(float factor) {
    g_soundPitch = factor;
    // Only the volume is re-applied here; the new pitch reaches a sound at its next Play, which
    // multiplies its base frequency by g_soundPitch.
    for (CNSound* sound : g_liveSounds)
        sound->ApplyVolume();
}

CNSound::CNSound(CSoundDevice* device, const std::string& path, int is3D)
    : m_waveFile(std::make_unique<CPWaveFile>()), m_is3D(is3D), m_path(path) {
    // A file that does not open has no format and size 0: the buffer creation below fails.
    m_waveFile->Open(path.c_str(), nullptr, WAVEFILE_READ);
    // Without a device the sound stays bufferless and unregistered, and every method returns
    // early.
    if (!device) {
        LOG_SOUND_ERROR(1, DSERR_NODRIVER);
        return;
    }
    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | (is3D == 1 ? DSBCAPS_CTRL3D : 0);
    desc.dwBufferBytes = m_waveFile->GetSize();
    desc.lpwfxFormat = m_waveFile->GetFormat();
    if (is3D == 1)
        desc.guid3DAlgorithm = g_bitrate == 16 ? DS3DALG::HRTF_FULL : DS3DALG::HRTF_LIGHT;
    HRESULT hr = device->CreateSoundBuffer(desc, m_buffer);
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(1, hr);
        // A null buffer makes every later method treat the sound as silent.
        m_buffer.reset();
        return;
    }
    m_bufferBytes = desc.dwBufferBytes;
    // Fill also records the base frequency that Play and SetFrequencyFactor scale.
    Fill();
    m_buffer->SetCurrentPosition(0);
    m_has3DBuffer = m_buffer->Has3D();
    if (m_has3DBuffer && is3D == 1) {
        m_buffer->GetAllParameters(&m_3DParameters);
        m_3DParameters.dwMode = DS3DMODE_NORMAL;
        hr = m_buffer->SetAllParameters(m_3DParameters, DS3D_IMMEDIATE);
        if (FAILED(hr))
            LOG_SOUND_ERROR(1, hr);
    }
    g_liveSounds.push_back(this);
    m_isLoaded = true;
    ApplyVolume();
}

CNSound::~CNSound() {
    m_buffer.reset();
    m_waveFile->Close();
    // m_isLoaded is true exactly for the sounds pushed into g_liveSounds.
    if (m_isLoaded)
        g_liveSounds.remove(this);
}

bool CNSound::RestoreBuffer(bool* restored) {
    *restored = false;
    DWORD status = 0;
    // A status that cannot be read, or a buffer that is not lost, counts as ready, with restored
    // left false.
    if (FAILED(m_buffer->GetStatus(&status)) || !(status & DSBSTATUS_BUFFERLOST))
        return true;
    // The first time, there are up to 3 attempts with 2 waits of 10 ms between them; after giving
    // up, there is 1 attempt with no wait.
    int attempts = m_hasGivenUpRestoring ? 1 : RESTORE_ATTEMPTS;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        HRESULT hr = m_buffer->Restore();
        if (SUCCEEDED(hr)) {
            m_hasGivenUpRestoring = false;
            *restored = true;
            return true;
        }
        // An error other than a still-lost buffer ends the retries at once.
        if (hr != DSERR_BUFFERLOST || attempt == attempts) {
            LOG_SOUND_ERROR(1, hr);
            break;
        }
        Sleep(RESTORE_WAIT_MS);
    }
    m_hasGivenUpRestoring = true;
    LogWarning("Sound", "%s: lost sound buffer could not be restored", QuoteForLog(m_path).c_str());
    return false;
}

bool CNSound::Fill() {
    bool restored = false;
    if (!RestoreBuffer(&restored))
        return false;
    void* memory = nullptr;
    DWORD bytes = 0;
    HRESULT hr = m_buffer->Lock(&memory, &bytes);
    if (FAILED(hr)) {
        // Nothing may be written without a locked buffer: it keeps what it held.
        LOG_SOUND_ERROR(1, hr);
        return false;
    }
    DWORD read = 0;
    // A failed reset or read leaves read at 0, so the whole buffer becomes silence.
    if (FAILED(m_waveFile->ResetFile()) || FAILED(m_waveFile->Read(static_cast<BYTE*>(memory), bytes, &read)))
        read = 0;
    const WAVEFORMATEX* format = m_waveFile->GetFormat();
    // 8-bit PCM is unsigned, so silence is 0x80; wider samples are signed, so silence is 0. For
    // example, reading 1000 of 4000 bytes pads 3000 bytes.
    int silence = (format && format->wBitsPerSample == 8) ? 0x80 : 0;
    if (read < bytes)
        std::memset(static_cast<BYTE*>(memory) + read, silence, bytes - read);
    hr = m_buffer->Unlock();
    if (FAILED(hr))
        LOG_SOUND_ERROR(1, hr);
    hr = m_buffer->GetFrequency(&m_baseFrequency);
    if (FAILED(hr))
        LOG_SOUND_ERROR(1, hr);
    return true;
}

HRESULT CNSound::Play(DWORD priority, DWORD flags) {
    // Without a buffer, Play returns 0 and plays nothing.
    if (!m_buffer)
        return 0;
    bool restored = false;
    if (!RestoreBuffer(&restored))
        return DSERR_BUFFERLOST;
    if (restored) {
        Fill();
        m_buffer->SetCurrentPosition(0);
    }
    // A base frequency of 22050 with pitch 1.5 gives 33075.
    HRESULT hr = m_buffer->SetFrequency(static_cast<DWORD>(static_cast<long>(m_baseFrequency * g_soundPitch)));
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(1, hr);
        return 0;
    }
    hr = m_buffer->Play(0, priority, flags);
    if (FAILED(hr))
        LOG_SOUND_ERROR(1, hr);
    return hr;
}

void CNSound::Stop() {
    if (!m_buffer)
        return;
    HRESULT hr = m_buffer->Stop();
    if (FAILED(hr))
        LOG_SOUND_ERROR(1, hr);
}

void CNSound::Rewind() {
    if (!m_buffer)
        return;
    HRESULT hr = m_buffer->SetCurrentPosition(0);
    if (FAILED(hr))
        LOG_SOUND_ERROR(1, hr);
}

bool CNSound::IsPlaying() const {
    DWORD status = 0;
    // False without a buffer or when the status cannot be read.
    return m_buffer && SUCCEEDED(m_buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

void CNSound::SetVolume(float volume) {
    if (!m_buffer)
        return;
    HRESULT hr = m_buffer->SetVolume(VolumeToAttenuation(volume));
    if (FAILED(hr))
        LOG_SOUND_ERROR(1, hr);
}

void CNSound::ApplyVolume() {
    SetVolume(g_soundEffectVolume);
}

void CNSound::SetFrequencyFactor(float factor) {
    if (!m_buffer)
        return;
    // Scales from the base frequency without g_soundPitch; the next Play sets the frequency back
    // to base times pitch.
    HRESULT hr = m_buffer->SetFrequency(static_cast<DWORD>(static_cast<long>(m_baseFrequency * factor)));
    if (FAILED(hr))
        LOG_SOUND_ERROR(1, hr);
}

CSoundBuffer* CNSound::Get3DBuffer() const {
    // 2D buffers give null, so CNAudio's 3D setters leave them alone.
    return m_has3DBuffer ? m_buffer.get() : nullptr;
}
