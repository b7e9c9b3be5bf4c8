#pragma once
#include <memory>

#include "Platform/Audio/SoundTypes.h"

class CMusicStream;
class CSoundBuffer;
class CSoundListener;
struct SAlDevice;

// The sound output, in the shape of a DirectSound object, over the default OpenAL device.
// Everything made on it (buffers, the listener, music streams) keeps the device alive, so
// they may be released in any order.
class CSoundDevice {
public:
    // Opens the default output. DSERR_NODRIVER when the machine has none: callers run silent.
    static HRESULT Create(std::unique_ptr<CSoundDevice>& out);
    ~CSoundDevice();

    // The primary buffer's format. The mixing rate follows nSamplesPerSec where the device can
    // be reset; channels and sample size are the output's own and are not changed.
    // DSERR_INVALIDPARAM for a rate outside DSBFREQUENCY_MIN..DSBFREQUENCY_MAX.
    HRESULT SetPrimaryFormat(const WAVEFORMATEX& format);
    // The rate the device mixes at, in Hz.
    DWORD GetMixFrequency() const;

    // A secondary buffer of desc.dwBufferBytes for PCM of 8 (unsigned) or 16 (signed) bits,
    // mono or stereo. DSBCAPS_CTRL3D needs a mono format. DSERR_BADFORMAT for any other
    // format, DSERR_INVALIDPARAM for a size outside DSBSIZE_MIN..DSBSIZE_MAX.
    HRESULT CreateSoundBuffer(const DSBUFFERDESC& desc, std::unique_ptr<CSoundBuffer>& out);
    // The 3D listener of the primary buffer.
    HRESULT CreateListener(std::unique_ptr<CSoundListener>& out);
    // An empty music player (in the shape of a filter graph) on this output.
    HRESULT CreateMusicStream(std::unique_ptr<CMusicStream>& out);

private:
    explicit CSoundDevice(std::shared_ptr<SAlDevice> device);
    std::shared_ptr<SAlDevice> m_device;
};
