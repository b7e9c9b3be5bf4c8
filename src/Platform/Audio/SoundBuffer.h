#pragma once
#include <memory>

#include "Platform/Audio/SoundTypes.h"

struct SAlDevice;

// A secondary sound buffer with its 3D controls: DirectSound's buffer over one OpenAL buffer
// and source. Made by CSoundDevice::CreateSoundBuffer.
//
// Play semantics: playing a buffer that plays already changes only its looping and does not
// restart it; Stop pauses and keeps the position, so the next Play goes on from there; a buffer
// that ran to its end starts again from the beginning.
class CSoundBuffer {
public:
    ~CSoundBuffer();

    // The whole buffer for writing: dwBufferBytes bytes whose contents are unspecified until
    // written. Unlock hands the written bytes to the output and stops the buffer; until then
    // nothing changes. A buffer never unlocked plays nothing.
    HRESULT Lock(void** data, DWORD* bytes);
    HRESULT Unlock();

    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
    HRESULT Stop();
    // Byte offset of the next sample to play; DSERR_INVALIDPARAM past the end.
    HRESULT SetCurrentPosition(DWORD bytes);
    HRESULT GetCurrentPosition(DWORD* playBytes, DWORD* writeBytes) const;
    // DSBSTATUS_* flags.
    HRESULT GetStatus(DWORD* status) const;
    // Hundredths of a decibel, DSBVOLUME_MIN to 0.
    HRESULT SetVolume(LONG volume);
    HRESULT GetVolume(LONG* volume) const;
    // Playback rate in Hz against the buffer's own rate (DSBFREQUENCY_ORIGINAL restores it).
    HRESULT SetFrequency(DWORD hz);
    HRESULT GetFrequency(DWORD* hz) const;
    // Makes a lost buffer usable again; DSERR_BUFFERLOST while the output is still gone.
    HRESULT Restore();

    // 3D controls; DSERR_UNSUPPORTED for a buffer made without DSBCAPS_CTRL3D.
    bool Has3D() const;
    HRESULT GetAllParameters(DS3DBUFFER* params) const;
    HRESULT SetAllParameters(const DS3DBUFFER& params, DWORD apply);

    // Marks the buffer lost, as losing the output does; the next `failedRestores` calls of
    // Restore fail with DSERR_BUFFERLOST (-1: every one). For tests of the recovery path.
    void SimulateLoss(int failedRestores);

private:
    friend class CSoundDevice;
    struct Impl;
    explicit CSoundBuffer(std::unique_ptr<Impl> impl);
    static HRESULT Create(const std::shared_ptr<SAlDevice>& device, const DSBUFFERDESC& desc,
                          std::unique_ptr<CSoundBuffer>& out);
    std::unique_ptr<Impl> m_impl;
};
