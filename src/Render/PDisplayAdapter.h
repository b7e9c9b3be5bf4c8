#pragma once
#include <memory>

#include "Platform/Gfx/GfxDirect3D.h"

// The calls the renderer makes on the Direct3D object, behind an interface so that tests can
// stand in an adapter of chosen capabilities that makes recording devices. The renderer's own
// adapter forwards to the graphics layer's IDirect3D9.
class CPDisplayAdapter {
public:
    virtual ~CPDisplayAdapter() = default;

    virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) = 0;
    // One reference to the new device in *device on success.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) = 0;

    // Direct3DCreate9 (D3D_SDK_VERSION) behind the interface; null when it yields nothing.
    static std::unique_ptr<CPDisplayAdapter> CreateDefault();
};
