#pragma once
#include <memory>

#include "Platform/Audio/SoundTypes.h"

struct SAlDevice;

// The 3D listener of a sound device: where the ears are and which way they face, in the
// game's left-handed coordinates. Made by CSoundDevice::CreateListener.
class CSoundListener {
public:
    ~CSoundListener();

    HRESULT GetAllParameters(DS3DLISTENER* params) const;
    // DSERR_INVALIDPARAM for a zero or parallel front and top, or a non-positive distance factor.
    // A new flRolloffFactor reaches each 3D buffer when that buffer's parameters are next set.
    HRESULT SetAllParameters(const DS3DLISTENER& params, DWORD apply);

private:
    friend class CSoundDevice;
    explicit CSoundListener(std::shared_ptr<SAlDevice> device);
    std::shared_ptr<SAlDevice> m_device;
    DS3DLISTENER m_params;
};
