/*
 * Implements the IDirect3D9-shaped entry object on SDL2's video subsystem. The constructor starts
 * video and records whether that worked. Every query or creation then refuses when video is
 * missing or the adapter is not 0, giving 0 or D3DERR_INVALIDCALL. Display modes are filtered by
 * pixel depth against the requested format, and counting and indexing walk them in the same order.
 * CreateDevice checks the window and format, starts the shader compiler early, hands off to
 * CGfxGLDevice::Create and copies the device's parameters back to the caller. Two helpers make and
 * destroy a hidden OpenGL window, each pairing its own SDL video start with a quit.
 */
#include "Platform/Gfx/GfxDirect3D.h"

#include <SDL.h>

#include "Platform/Gfx/GfxGLDevice.h"
#include "Platform/Gfx/HlslSpirvCompiler.h"
#include "Platform/System/PlatformLog.h"

namespace {

bool Is32Bit(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

bool Is16Bit(D3DFORMAT format) {
    return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

bool ModeMatches(const SDL_DisplayMode& mode, D3DFORMAT format) {
    const int bits = int(SDL_BITSPERPIXEL(mode.format));
    // 32-bit formats match modes of 24 bits or more. 16-bit formats match modes of 9 to 16 bits,
    // so 15-bit modes count too. Any other format matches nothing.
    return Is32Bit(format) ? bits >= 24 : (Is16Bit(format) && bits > 8 && bits <= 16);
}

bool StartVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        PlatformLogWarning("Gfx", "video start failed: %s", SDL_GetError());
        return false;
    }
    return true;
}

}

// m_hasVideo records whether this object's own video start succeeded, so the destructor quits only
// a start that happened.
CGfxDirect3D::CGfxDirect3D() : m_hasVideo(StartVideo()) {}

CGfxDirect3D::~CGfxDirect3D() {
    if (m_hasVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

UINT CGfxDirect3D::AddRef() { return ++m_refs; }

UINT CGfxDirect3D::Release() {
    const UINT left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

CGfxDirect3D* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    CGfxDirect3D* d3d = new CGfxDirect3D();
    // If video never started, the new object is released; its count drops from 1 to 0, which
    // deletes it, and null is returned.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        d3d->Release();
        return nullptr;
    }
    return d3d;
}

UINT CGfxDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    if (adapter != 0 || !m_hasVideo)
        return 0;
    // The filter must stay identical to EnumAdapterModes' filter, so that every index from 0 to
    // count - 1 is valid there.
    UINT count = 0;
    const int modes = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && ModeMatches(mode, format))
            ++count;
    }
    return count;
}

HRESULT CGfxDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* displayMode) {
    if (adapter != 0 || !displayMode || !m_hasVideo)
        return D3DERR_INVALIDCALL;
    UINT seen = 0;
    const int modes = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || !ModeMatches(mode, format))
            continue;
        // seen counts matching modes only, so index selects among those. With SDL modes of 32, 16
        // and 32 bits and a 32-bit format, index 1 is SDL's third mode.
        if (seen++ == index) {
            *displayMode = {UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), format};
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT CGfxDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
    if (adapter != 0 || !displayMode || !m_hasVideo)
        return D3DERR_INVALIDCALL;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return D3DERR_NOTAVAILABLE;
    *displayMode = {UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT CGfxDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps)
        return D3DERR_INVALIDCALL;
    GfxFillDeviceCaps(caps);
    return D3D_OK;
}

HRESULT CGfxDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT backBufferFormat, BOOL) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    return Is32Bit(backBufferFormat) || Is16Bit(backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CGfxDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                                 D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    if (!Is32Bit(format) && !Is16Bit(format))
        return D3DERR_NOTAVAILABLE;
    DWORD levels = 0;
    // NONE, 2 and 4 samples give one quality level and NONMASKABLE gives two. Any other type gives
    // 0 levels, which are still written to *qualityLevels, and D3DERR_NOTAVAILABLE.
    if (multiSample == D3DMULTISAMPLE_NONE || multiSample == D3DMULTISAMPLE_2_SAMPLES ||
        multiSample == D3DMULTISAMPLE_4_SAMPLES)
        levels = 1;
    else if (multiSample == D3DMULTISAMPLE_NONMASKABLE)
        levels = 2;
    if (qualityLevels)
        *qualityLevels = levels;
    return levels > 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CGfxDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD,
                                   D3DPRESENT_PARAMETERS* params, CGfxDevice** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !params || !m_hasVideo)
        return D3DERR_INVALIDCALL;
    // hDeviceWindow, when set, is used in place of focusWindow.
    HWND window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
    if (!window)
        return D3DERR_INVALIDCALL;
    // Only full-screen mode checks the back-buffer format here.
    if (!params->Windowed && (!Is32Bit(params->BackBufferFormat) && !Is16Bit(params->BackBufferFormat)))
        return D3DERR_INVALIDCALL;
    // The shader compiler gets ready while the context is made: effects follow the device.
    CHlslSpirvCompiler::Shared().StartEarly();
    HRESULT result = D3D_OK;
    CGfxGLDevice* created = CGfxGLDevice::Create(window, *params, &result);
    if (!created)
        return FAILED(result) ? result : D3DERR_NOTAVAILABLE;
    // Copies the parameters the device settled on back into the caller's structure.
    created->GetPresentParameters(params);
    *device = created;
    return D3D_OK;
}

HWND GfxCreateHiddenWindow(int width, int height) {
    // Each successful call adds a video start that GfxDestroyWindow later matches with a quit.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        PlatformLogWarning("Gfx", "video start failed: %s", SDL_GetError());
        return nullptr;
    }
    // The device draws the frame straight into the window when the window has the depth and
    // stencil buffer of the device's implicit one.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("Quellrun", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                          height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        PlatformLogWarning("Gfx", "window creation failed: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The SDL_Window pointer itself serves as the HWND; GfxDestroyWindow casts it back.
    return reinterpret_cast<HWND>(window);
}

void GfxDestroyWindow(HWND window) {
    if (!window)
        return;
    SDL_DestroyWindow(reinterpret_cast<SDL_Window*>(window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
