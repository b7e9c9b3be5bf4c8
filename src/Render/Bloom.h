#pragma once
#include "Platform/Gfx/GfxDevice.h"

// Bloom and motion blur. The renderer already calls these at the points where the post
// effects must make, drop and free their render targets; the passes themselves plug in here.
class CPBloom {
public:
    // Makes the post-effect resources on the device; false when they cannot be made (the frame
    // then draws without post effects).
    bool Init(IDirect3DDevice9* device);
    // Drops the default-pool resources before the device's Reset.
    void OnLostDevice();
    void Release();
    bool IsReady() const { return m_device != nullptr; }

private:
    IDirect3DDevice9* m_device = nullptr;   // not counted: the renderer owns the device
};
