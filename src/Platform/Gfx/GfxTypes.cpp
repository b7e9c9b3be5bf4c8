/*
 * Defines the three helpers behind the Direct3D-style types: a windowed present-parameter record,
 * a fixed caps record, and a byte-size table for uncompressed formats.
 */
#include "Platform/Gfx/GfxTypes.h"

D3DPRESENT_PARAMETERS GfxWindowedPresentParameters(UINT width, UINT height, HWND window) {
    // Value-initialised, so fields not set below stay zero: no multisampling, no flags and a
    // refresh rate of 0.
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

void GfxFillDeviceCaps(D3DCAPS9* caps) {
    *caps = D3DCAPS9{};
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // 8192 pixels per side is the largest texture size reported.
    caps->MaxTextureWidth = caps->MaxTextureHeight = 8192;
    caps->MaxAnisotropy = 16;
    caps->MaxSimultaneousTextures = GFX_MAX_TEXTURE_STAGES;
    caps->MaxTextureBlendStages = GFX_MAX_TEXTURE_STAGES;
    caps->MaxActiveLights = GFX_MAX_LIGHTS;
    caps->MaxPrimitiveCount = 0xfffff;
    caps->MaxVertexIndex = 0xffffff;
    caps->MaxStreams = 1;
    caps->VertexShaderVersion = 0xfffe0300;
    caps->PixelShaderVersion = 0xffff0300;
}

UINT GfxFormatBytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_INDEX32:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_INDEX16:
        return 2;
    case D3DFMT_L8:
    case D3DFMT_A8:
        return 1;
    default:
        // 0 means the format has no per-pixel byte size, as for the DXT formats, or is not listed
        // here.
        return 0;
    }
}
