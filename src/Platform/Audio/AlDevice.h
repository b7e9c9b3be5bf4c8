#pragma once
// Private to the sound layer: the one place that names OpenAL types. Public headers of the
// layer only forward-declare SAlDevice.
#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>

#include "Platform/Audio/SoundTypes.h"

// The OpenAL device and its one context. Buffers, listeners and music streams share it
// through std::shared_ptr, so the device outlives every object made on it, as the COM
// objects it replaces kept their device alive.
struct SAlDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    float rolloffFactor = 1.0f;   // the listener's, applied to every 3D source

    ~SAlDevice();
    // Makes this context current before any al* call: more than one device may exist.
    void MakeCurrent() const;
    // False once the output has gone away (a headset unplugged); nothing comes back then.
    bool IsConnected() const;
};

// Hundredths of a decibel to an OpenAL gain: 10^(v/2000), silence at DSBVOLUME_MIN.
inline float AttenuationToGain(LONG hundredthsDb) {
    if (hundredthsDb <= DSBVOLUME_MIN)
        return 0.0f;
    return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}

// The game's left-handed vectors (z forward) in OpenAL's right-handed space (z backward).
inline void ToAl(const DSVECTOR& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// Clears the OpenAL error state, then reports whether the calls since the last check failed.
inline bool AlFailed() { return alGetError() != AL_NO_ERROR; }
