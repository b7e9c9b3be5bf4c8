#pragma once
#include "Platform/System/WinTypes.h"

// The records, flags and result codes of the DirectSound-shaped sound layer, kept in their
// DirectSound shapes so that the sound code above reads as it was written.

struct WAVEFORMATEX {
    WORD wFormatTag = 0;        // WAVE_FORMAT_PCM for every format the layer can play
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;    // 8 (unsigned samples) or 16 (signed)
    WORD cbSize = 0;            // extra format bytes that follow the record in a WAV header
};
constexpr WORD WAVE_FORMAT_PCM = 1;

// A vector in the left-handed world of the game: x right, y up, z forward.
struct DSVECTOR {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

enum class DS3DALG { DEFAULT, HRTF_FULL, HRTF_LIGHT };

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_CTRL3D = 0x00000010;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;

struct DSBUFFERDESC {
    DWORD dwFlags = 0;
    DWORD dwBufferBytes = 0;               // DSBSIZE_MIN to DSBSIZE_MAX
    const WAVEFORMATEX* lpwfxFormat = nullptr;
    DS3DALG guid3DAlgorithm = DS3DALG::DEFAULT;   // a hint; every 3D buffer is mixed alike
};
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

constexpr DWORD DSBPLAY_LOOPING = 0x00000001;

constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;

// Volumes are in hundredths of a decibel, from DSBVOLUME_MIN (silence) to 0 (unchanged).
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;   // SetFrequency(0): back to the buffer's own rate
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;

constexpr DWORD DS3DMODE_NORMAL = 0;
constexpr DWORD DS3DMODE_HEADRELATIVE = 1;
constexpr DWORD DS3DMODE_DISABLE = 2;

constexpr DWORD DS3D_IMMEDIATE = 0;
constexpr DWORD DS3D_DEFERRED = 1;   // accepted; changes apply at once all the same

struct DS3DBUFFER {
    DSVECTOR vPosition;
    DSVECTOR vVelocity;
    DWORD dwInsideConeAngle = 360;      // degrees
    DWORD dwOutsideConeAngle = 360;
    DSVECTOR vConeOrientation{0.0f, 0.0f, 1.0f};
    LONG lConeOutsideVolume = 0;        // hundredths of a decibel
    float flMinDistance = 1.0f;         // full volume up to here
    float flMaxDistance = 1000000000.0f;   // no further attenuation past here
    DWORD dwMode = DS3DMODE_NORMAL;
};

struct DS3DLISTENER {
    DSVECTOR vPosition;
    DSVECTOR vVelocity;
    DSVECTOR vOrientFront{0.0f, 0.0f, 1.0f};
    DSVECTOR vOrientTop{0.0f, 1.0f, 0.0f};
    float flDistanceFactor = 1.0f;      // metres per world unit
    float flRolloffFactor = 1.0f;
    float flDopplerFactor = 1.0f;
};

constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);       // no such music file
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);   // unreadable

// The name and a one-line description of a result code, for the diagnostic log's error lines.
const char* SoundErrorName(HRESULT hr);
const char* SoundErrorDescription(HRESULT hr);
