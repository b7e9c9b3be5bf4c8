#pragma once
#include "Platform/Gfx/GfxDevice.h"
#include "Platform/Gfx/GfxTypes.h"

// The entry object shaped like IDirect3D9: display modes, capabilities, format checks and
// device creation on an OpenGL 3.3 core context (with clip control) through SDL2. One adapter
// (0) of type D3DDEVTYPE_HAL.
class CGfxDirect3D {
public:
    CGfxDirect3D();
    ~CGfxDirect3D();
    CGfxDirect3D(const CGfxDirect3D&) = delete;
    CGfxDirect3D& operator=(const CGfxDirect3D&) = delete;

    UINT AddRef();
    UINT Release();

    UINT GetAdapterCount() const { return 1; }
    // Display modes of the first display. 32-bit formats (A8R8G8B8, X8R8G8B8) list the modes
    // of 24 or 32 bits per pixel, 16-bit formats (R5G6B5, X1R5G5B5, A1R5G5B5) the 16-bit ones.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format);
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode);
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode);
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);
    // D3D_OK for the back-buffer formats the device renders to: A8R8G8B8, X8R8G8B8, R5G6B5,
    // X1R5G5B5, A1R5G5B5; D3DERR_NOTAVAILABLE otherwise.
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed);
    // D3DMULTISAMPLE_NONMASKABLE offers 2 quality levels (2 and 4 samples); 2 and 4 samples
    // by type offer 1.
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels);
    // The window must be OpenGL-capable (see GfxCreateHiddenWindow). Behaviour flags are
    // accepted and ignored. The window is resized to the back buffer, and made full screen
    // when params->Windowed is false.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* params, CGfxDevice** device);

private:
    UINT m_refs = 1;
    bool m_hasVideo = false;
};

// Direct3DCreate9's shape: null when the video system cannot start.
CGfxDirect3D* Direct3DCreate9(UINT sdkVersion);

// A hidden OpenGL-capable window for tests and tools (set SDL_VIDEODRIVER=offscreen first to
// run without a display); null on failure. Destroy it after every device made on it.
HWND GfxCreateHiddenWindow(int width, int height);
void GfxDestroyWindow(HWND window);

using IDirect3D9 = CGfxDirect3D;
using LPDIRECT3D9 = CGfxDirect3D*;
