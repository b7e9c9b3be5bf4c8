/*
 * Gives the game a DirectSound-style sound buffer built on OpenAL: each object owns one OpenAL
 * buffer and one source, made on a device it shares with the rest of the sound layer. Sample data
 * goes in through Lock, which hands out a zeroed staging copy of the whole buffer, and Unlock,
 * which uploads that copy and attaches the buffer to the source. Play, Stop and the position calls
 * act on the source's state; a position set while the source is not playing is held in
 * pendingOffset until the next Play. A buffer counts as lost once SimulateLoss marks it or the
 * device disconnects, and Restore clears only the simulated loss. 3D parameters are checked,
 * stored and pushed to the source by Apply3D.
 */
#include "Platform/Audio/SoundBuffer.h"

#include <new>
#include <vector>

#include "Platform/Audio/AlDevice.h"

struct CSoundBuffer::Impl {
    std::shared_ptr<SAlDevice> device;
    ALuint buffer = 0;
    ALuint source = 0;
    ALenum alFormat = 0;
    // The caller's format, with cbSize cleared and nBlockAlign recomputed by Create; Unlock and
    // SetCurrentPosition align to that block size.
    WAVEFORMATEX format;
    DWORD bytes = 0;
    bool is3D = false;
    std::vector<unsigned char> locked;   // only between Lock and Unlock
    bool isLocked = false;
    // The rate last set, reported back by GetFrequency; it starts at the format's own rate.
    DWORD frequency = 0;
    // Kept only so GetVolume can answer; the OpenAL gain is never read back.
    LONG volume = 0;
    DS3DBUFFER params;
    bool isLooping = false;
    // A position set while not playing, taken up by the next Play.
    long pendingOffset = -1;
    bool isLost = false;
    // How many more Restore calls fail after SimulateLoss; a negative count makes every one fail.
    int failedRestores = 0;

    ~Impl() {
        device->MakeCurrent();
        if (source) {
            alSourceStop(source);
            alDeleteSources(1, &source);
        }
        if (buffer)
            alDeleteBuffers(1, &buffer);
        alGetError();
    }

    // If the query writes nothing, AL_INITIAL is what the caller sees.
    ALint State() const {
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }

    // A disconnected device is never cleared, so such a buffer stays lost for good.
    bool IsLost() const { return isLost || !device->IsConnected(); }

    void Apply3D() {
        ALfloat v[3];
        // A buffer made without DSBCAPS_CTRL3D, or one in DS3DMODE_DISABLE, is pinned to the
        // listener with no rolloff.
        if (!is3D || params.dwMode == DS3DMODE_DISABLE) {
            // Not placed: heard where the listener is, like a 2D sound.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            return;
        }
        // Head-relative mode places the source relative to the listener; ToAl turns each vector
        // into OpenAL's handedness.
        alSourcei(source, AL_SOURCE_RELATIVE, params.dwMode == DS3DMODE_HEADRELATIVE ? AL_TRUE : AL_FALSE);
        ToAl(params.vPosition, v);
        alSourcefv(source, AL_POSITION, v);
        ToAl(params.vVelocity, v);
        alSourcefv(source, AL_VELOCITY, v);
        ToAl(params.vConeOrientation, v);
        alSourcefv(source, AL_DIRECTION, v);
        alSourcef(source, AL_CONE_INNER_ANGLE, static_cast<ALfloat>(params.dwInsideConeAngle));
        alSourcef(source, AL_CONE_OUTER_ANGLE, static_cast<ALfloat>(params.dwOutsideConeAngle));
        alSourcef(source, AL_CONE_OUTER_GAIN, AttenuationToGain(params.lConeOutsideVolume));
        alSourcef(source, AL_REFERENCE_DISTANCE, params.flMinDistance);
        alSourcef(source, AL_MAX_DISTANCE, params.flMaxDistance);
        alSourcef(source, AL_ROLLOFF_FACTOR, device->rolloffFactor);
    }
};

namespace {
// Only 8- or 16-bit PCM in one or two channels maps; 0 means no match, which Create turns into
// DSERR_BADFORMAT.
ALenum AlFormatOf(const WAVEFORMATEX& format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.nSamplesPerSec == 0)
        return 0;
    if (format.nChannels == 1 && format.wBitsPerSample == 8)
        return AL_FORMAT_MONO8;
    if (format.nChannels == 1 && format.wBitsPerSample == 16)
        return AL_FORMAT_MONO16;
    if (format.nChannels == 2 && format.wBitsPerSample == 8)
        return AL_FORMAT_STEREO8;
    if (format.nChannels == 2 && format.wBitsPerSample == 16)
        return AL_FORMAT_STEREO16;
    return 0;
}
}

CSoundBuffer::CSoundBuffer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CSoundBuffer::~CSoundBuffer() = default;

HRESULT CSoundBuffer::Create(const std::shared_ptr<SAlDevice>& device, const DSBUFFERDESC& desc,
                             std::unique_ptr<CSoundBuffer>& out) {
    out.reset();
    if (desc.dwFlags & DSBCAPS_PRIMARYBUFFER)
        return DSERR_INVALIDPARAM;
    if (!desc.lpwfxFormat || desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX)
        return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& format = *desc.lpwfxFormat;
    ALenum alFormat = AlFormatOf(format);
    bool is3D = (desc.dwFlags & DSBCAPS_CTRL3D) != 0;
    // 3D buffers must be mono, since OpenAL places only mono sources in space.
    if (!alFormat || (is3D && format.nChannels != 1))
        return DSERR_BADFORMAT;

    auto impl = std::make_unique<Impl>();
    impl->device = device;
    impl->alFormat = alFormat;
    impl->format = format;
    impl->format.cbSize = 0;
    // For example 2 channels of 16 bits give 4 bytes per frame.
    impl->format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
    impl->bytes = desc.dwBufferBytes;
    impl->is3D = is3D;
    impl->frequency = format.nSamplesPerSec;

    device->MakeCurrent();
    alGetError();
    alGenBuffers(1, &impl->buffer);
    if (AlFailed())
        return DSERR_OUTOFMEMORY;
    alGenSources(1, &impl->source);
    if (AlFailed()) {
        // Zeroed so the Impl destructor does not delete a source name that was never made.
        impl->source = 0;
        return DSERR_OUTOFMEMORY;
    }
    // The source gets its buffer at the first Unlock; until then it plays nothing.
    impl->Apply3D();
    if (AlFailed())
        return DSERR_GENERIC;
    out.reset(new CSoundBuffer(std::move(impl)));
    return S_OK;
}

HRESULT CSoundBuffer::Lock(void** data, DWORD* bytes) {
    if (!data || !bytes)
        return DSERR_INVALIDPARAM;
    *data = nullptr;
    *bytes = 0;
    if (m_impl->IsLost())
        return DSERR_BUFFERLOST;
    // A second Lock before Unlock is refused, not nested.
    if (m_impl->isLocked)
        return DSERR_INVALIDPARAM;
    // A WAV file's data size decides the buffer size: one that lies about it may ask for more
    // memory than there is.
    try {
        // Each Lock starts from zeros over the whole buffer; the data of an earlier upload is not
        // handed back.
        m_impl->locked.assign(m_impl->bytes, 0);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    m_impl->isLocked = true;
    *data = m_impl->locked.data();
    *bytes = m_impl->bytes;
    return S_OK;
}

HRESULT CSoundBuffer::Unlock() {
    Impl& d = *m_impl;
    if (!d.isLocked)
        return DSERR_INVALIDPARAM;
    d.isLocked = false;
    d.device->MakeCurrent();
    alGetError();
    // OpenAL refuses new data for a buffer that a source holds: detach it for the upload.
    alSourceStop(d.source);
    alSourcei(d.source, AL_BUFFER, 0);
    // A trailing partial frame is dropped: 1001 bytes with a block of 4 upload 1000.
    DWORD whole = d.bytes - d.bytes % d.format.nBlockAlign;
    alBufferData(d.buffer, d.alFormat, d.locked.data(), static_cast<ALsizei>(whole),
                 static_cast<ALsizei>(d.format.nSamplesPerSec));
    alSourcei(d.source, AL_BUFFER, static_cast<ALint>(d.buffer));
    // Swapping with an empty vector releases the staging memory, not just its contents.
    std::vector<unsigned char>().swap(d.locked);
    // New data discards an offset set before it, so the next Play starts from the first sample.
    d.pendingOffset = -1;
    return AlFailed() ? DSERR_GENERIC : S_OK;
}

HRESULT CSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
    Impl& d = *m_impl;
    if (d.IsLost())
        return DSERR_BUFFERLOST;
    d.device->MakeCurrent();
    alGetError();
    d.isLooping = (flags & DSBPLAY_LOOPING) != 0;
    alSourcei(d.source, AL_LOOPING, d.isLooping ? AL_TRUE : AL_FALSE);
    ALint state = d.State();
    // Playing again while already playing only updates the looping flag; the sound is not
    // restarted.
    if (state != AL_PLAYING) {
        if (d.pendingOffset >= 0) {
            // A rewound source takes an offset set before it plays from its first sample.
            alSourceRewind(d.source);
            alSourcei(d.source, AL_BYTE_OFFSET, static_cast<ALint>(d.pendingOffset));
            d.pendingOffset = -1;
        }
        alSourcePlay(d.source);
    }
    return AlFailed() ? DSERR_GENERIC : S_OK;
}

HRESULT CSoundBuffer::Stop() {
    Impl& d = *m_impl;
    d.device->MakeCurrent();
    if (d.State() == AL_PLAYING)
        alSourcePause(d.source);
    return AlFailed() ? DSERR_GENERIC : S_OK;
}

HRESULT CSoundBuffer::SetCurrentPosition(DWORD bytes) {
    Impl& d = *m_impl;
    // Only offsets inside the buffer are taken.
    if (bytes >= d.bytes)
        return DSERR_INVALIDPARAM;
    // For example 1003 with a block of 4 becomes 1000.
    DWORD aligned = bytes - bytes % d.format.nBlockAlign;
    d.device->MakeCurrent();
    alGetError();
    if (d.State() == AL_PLAYING) {
        alSourcei(d.source, AL_BYTE_OFFSET, static_cast<ALint>(aligned));
        d.pendingOffset = -1;
    } else {
        d.pendingOffset = static_cast<long>(aligned);
    }
    return AlFailed() ? DSERR_GENERIC : S_OK;
}

HRESULT CSoundBuffer::GetCurrentPosition(DWORD* playBytes, DWORD* writeBytes) const {
    const Impl& d = *m_impl;
    d.device->MakeCurrent();
    ALint offset = 0;
    ALint state = d.State();
    // A pending offset wins; a stopped or never-played source reports 0, and the write cursor is
    // always the play cursor.
    if (d.pendingOffset >= 0)
        offset = static_cast<ALint>(d.pendingOffset);
    else if (state == AL_PLAYING || state == AL_PAUSED)
        alGetSourcei(d.source, AL_BYTE_OFFSET, &offset);
    if (playBytes)
        *playBytes = static_cast<DWORD>(offset);
    if (writeBytes)
        *writeBytes = static_cast<DWORD>(offset);
    return S_OK;
}

HRESULT CSoundBuffer::GetStatus(DWORD* status) const {
    if (!status)
        return DSERR_INVALIDPARAM;
    const Impl& d = *m_impl;
    d.device->MakeCurrent();
    *status = 0;
    if (d.IsLost()) {
        *status = DSBSTATUS_BUFFERLOST;
        return S_OK;
    }
    // A paused buffer reports no status flags, the same as a stopped one.
    if (d.State() == AL_PLAYING)
        *status = DSBSTATUS_PLAYING | (d.isLooping ? DSBSTATUS_LOOPING : 0);
    return S_OK;
}

HRESULT CSoundBuffer::SetVolume(LONG volume) {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    Impl& d = *m_impl;
    d.volume = volume;
    d.device->MakeCurrent();
    alGetError();
    alSourcef(d.source, AL_GAIN, AttenuationToGain(volume));
    return AlFailed() ? DSERR_GENERIC : S_OK;
}

HRESULT CSoundBuffer::GetVolume(LONG* volume) const {
    if (!volume)
        return DSERR_INVALIDPARAM;
    *volume = m_impl->volume;
    return S_OK;
}

HRESULT CSoundBuffer::SetFrequency(DWORD hz) {
    Impl& d = *m_impl;
    // DSBFREQUENCY_ORIGINAL goes back to the format's rate before the range check.
    if (hz == DSBFREQUENCY_ORIGINAL)
        hz = d.format.nSamplesPerSec;
    if (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    d.frequency = hz;
    d.device->MakeCurrent();
    alGetError();
    // Pitch is the ratio to the format's rate: 44100 Hz on a 22050 Hz buffer plays at 2.0.
    alSourcef(d.source, AL_PITCH, static_cast<ALfloat>(hz) / static_cast<ALfloat>(d.format.nSamplesPerSec));
    return AlFailed() ? DSERR_GENERIC : S_OK;
}

HRESULT CSoundBuffer::GetFrequency(DWORD* hz) const {
    if (!hz)
        return DSERR_INVALIDPARAM;
    *hz = m_impl->frequency;
    return S_OK;
}

HRESULT CSoundBuffer::Restore() {
    Impl& d = *m_impl;
    // Without the device nothing can be restored, whatever SimulateLoss set.
    if (!d.device->IsConnected())
        return DSERR_BUFFERLOST;
    if (d.isLost) {
        // With SimulateLoss(2) the first two Restore calls fail and the third clears the loss; a
        // negative count never reaches zero.
        if (d.failedRestores != 0) {
            if (d.failedRestores > 0)
                --d.failedRestores;
            return DSERR_BUFFERLOST;
        }
        d.isLost = false;
    }
    return S_OK;
}

void CSoundBuffer::SimulateLoss(int failedRestores) {
    m_impl->isLost = true;
    m_impl->failedRestores = failedRestores;
}

bool CSoundBuffer::Has3D() const {
    return m_impl->is3D;
}

HRESULT CSoundBuffer::GetAllParameters(DS3DBUFFER* params) const {
    if (!m_impl->is3D)
        return DSERR_UNSUPPORTED;
    if (!params)
        return DSERR_INVALIDPARAM;
    *params = m_impl->params;
    return S_OK;
}

HRESULT CSoundBuffer::SetAllParameters(const DS3DBUFFER& params, DWORD) {
    Impl& d = *m_impl;
    if (!d.is3D)
        return DSERR_UNSUPPORTED;
    // A rejected set leaves the stored parameters and the source as they were.
    if (params.flMinDistance <= 0.0f || params.flMaxDistance <= 0.0f || params.dwMode > DS3DMODE_DISABLE ||
        params.dwInsideConeAngle > 360 || params.dwOutsideConeAngle > 360)
        return DSERR_INVALIDPARAM;
    d.params = params;
    d.device->MakeCurrent();
    alGetError();
    d.Apply3D();
    return AlFailed() ? DSERR_GENERIC : S_OK;
}
