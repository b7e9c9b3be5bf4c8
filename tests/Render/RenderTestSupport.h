#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/Gfx/GfxRecordingDevice.h"
#include "Platform/System/PathResolver.h"
#include "Render/PDisplayAdapter.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRender.h"
#include "Support/TempDir.h"

// Shared helpers of the renderer tests: an adapter of chosen capabilities that makes recording
// devices, a temporary data folder, the render settings put back after each test, and small
// image files made in memory.

struct STestAdapterConfig {
    DWORD devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    DWORD maxAnisotropy = 16;
    std::vector<D3DFORMAT> accepted16 = {D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
    DWORD nonMaskableLevels = 2;   // 0: multisampling refused
    std::vector<D3DDISPLAYMODE> modes;
    HRESULT createResult = D3D_OK;
};

// What the adapter saw, kept after the renderer drops it.
struct STestAdapterLog {
    D3DPRESENT_PARAMETERS params{};
    DWORD behaviourFlags = 0;
    int createCalls = 0;
    CGfxRecordingDevice* device = nullptr;   // one reference held by the log
    ~STestAdapterLog() {
        if (device)
            device->Release();
    }
};

class CTestAdapter final : public CPDisplayAdapter {
public:
    CTestAdapter(const STestAdapterConfig& config, std::shared_ptr<STestAdapterLog> log)
        : m_config(config), m_log(std::move(log)) {}

    UINT GetAdapterModeCount(UINT, D3DFORMAT format) override {
        UINT count = 0;
        for (const auto& mode : m_config.modes)
            count += mode.Format == format;
        return count;
    }
    HRESULT EnumAdapterModes(UINT, D3DFORMAT format, UINT index, D3DDISPLAYMODE* out) override {
        for (const auto& mode : m_config.modes) {
            if (mode.Format == format && index-- == 0) {
                *out = mode;
                return D3D_OK;
            }
        }
        return D3DERR_INVALIDCALL;
    }
    HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9* caps) override {
        *caps = D3DCAPS9{};
        caps->DevCaps = m_config.devCaps;
        caps->MaxAnisotropy = m_config.maxAnisotropy;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT back, BOOL) override {
        if (display == D3DFMT_A8R8G8B8 && back == D3DFMT_A8R8G8B8)
            return D3D_OK;
        for (D3DFORMAT format : m_config.accepted16) {
            if (format == display && format == back)
                return D3D_OK;
        }
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE type,
                                       DWORD* levels) override {
        if (type != D3DMULTISAMPLE_NONMASKABLE || m_config.nonMaskableLevels == 0)
            return D3DERR_NOTAVAILABLE;
        *levels = m_config.nonMaskableLevels;
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) override {
        ++m_log->createCalls;
        m_log->params = *params;
        m_log->behaviourFlags = flags;
        if (FAILED(m_config.createResult))
            return m_config.createResult;
        auto* recording = new CGfxRecordingDevice(*params);
        if (m_log->device)
            m_log->device->Release();
        recording->AddRef();
        m_log->device = recording;
        *device = recording;
        return D3D_OK;
    }

private:
    STestAdapterConfig m_config;
    std::shared_ptr<STestAdapterLog> m_log;
};

inline CPDisplayAdapter* NewTestAdapter(const STestAdapterConfig& config, std::shared_ptr<STestAdapterLog> log) {
    return new CTestAdapter(config, std::move(log));
}

// The settings the renderer reads, put back to their defaults when the guard goes.
struct SRenderSettingsGuard {
    SRenderSettingsGuard() { Defaults(); }
    ~SRenderSettingsGuard() { Defaults(); }
    static void Defaults() {
        g_screenWidth = 640;
        g_screenHeight = 480;
        g_screenBPP = 16;
        g_fullScreen = 0;
        g_static = 0;
        g_texlod = -1;
        g_distance = 200;
        g_contrast = 1;
        g_aniso = 0.0f;
        g_blur = 1;
        g_bloom = 1;
    }
};

// A unique temporary folder, made the root of every data path while it lives.
class CTempDataFolder {
public:
    CTempDataFolder() { SetPathRoot(m_dir.Path()); }
    ~CTempDataFolder() { SetPathRoot(""); }
    const std::string& Path() const { return m_dir.Path(); }

    // Writes a file under the folder; relative path with '/' separators.
    void Put(const std::string& relative, const std::vector<BYTE>& bytes) const { m_dir.Write(relative, bytes); }
    void Put(const std::string& relative, const std::string& text) const { m_dir.Write(relative, text); }

private:
    CTempDir m_dir{"quellrun-render"};
};

// The text of one of the engine's own effect files under data/Data/Effects.
inline std::string ReadEngineEffect(const std::string& name) {
    std::ifstream file(std::string(QUELLRUN_SOURCE_DIR) + "/data/Data/Effects/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The back buffer of a real device as 0xAARRGGBB, first row at the top.
inline std::vector<DWORD> ReadBackBuffer(IDirect3DDevice9* device, int width, int height) {
    CGfxSurface* back = nullptr;
    std::vector<DWORD> pixels;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
        return pixels;
    CGfxSurface* copy = nullptr;
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                                      D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(device->GetRenderTargetData(back, copy)) &&
            SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            pixels.resize(size_t(width) * height);
            for (int y = 0; y < height; ++y)
                std::memcpy(&pixels[size_t(y) * width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                            size_t(width) * 4);
            copy->UnlockRect();
        }
        copy->Release();
    }
    back->Release();
    return pixels;
}

// An uncompressed 32-bit TGA of one colour (B, G, R, A bytes), top row first.
inline std::vector<BYTE> MakeTga(int width, int height, BYTE b, BYTE g, BYTE r, BYTE a = 255) {
    std::vector<BYTE> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<BYTE>(width & 0xff);
    bytes[13] = static_cast<BYTE>(width >> 8);
    bytes[14] = static_cast<BYTE>(height & 0xff);
    bytes[15] = static_cast<BYTE>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;   // 8 alpha bits, top-left origin
    for (int i = 0; i < width * height; ++i) {
        bytes.push_back(b);
        bytes.push_back(g);
        bytes.push_back(r);
        bytes.push_back(a);
    }
    return bytes;
}

// Deletes what the tests released, as the main loop would at the end of an iteration.
inline void Collect() { CollectGarbage(); }

// A started renderer over a recording device, a material library (and with it the texture and
// effect managers) and a temporary data folder; everything is torn down in shut-down order.
class CRenderHarness {
public:
    CRenderHarness() {
        STestAdapterConfig config;
        auto log = m_log;
        m_render = new CPRender([config, log] { return std::unique_ptr<CPDisplayAdapter>(NewTestAdapter(config, log)); });
        m_library = std::make_unique<CPMaterialLibrary>();
    }
    ~CRenderHarness() {
        m_library.reset();
        if (m_render)
            m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
    }
    // Starts the renderer; its shadow material is made from the data folder as it is now.
    bool Start() { return m_render->Start(); }
    CPRender* Render() const { return m_render.Get(); }
    CGfxRecordingDevice* Device() const { return m_log->device; }
    const CTempDataFolder& Data() const { return m_data; }
    void DeleteLibrary() { m_library.reset(); }

private:
    SRenderSettingsGuard m_settings;
    CTempDataFolder m_data;
    std::shared_ptr<STestAdapterLog> m_log = std::make_shared<STestAdapterLog>();
    CPRef<CPRender> m_render;
    std::unique_ptr<CPMaterialLibrary> m_library;
};

// The engine's effect files every renderer start loads.
constexpr std::initializer_list<const char*> ENGINE_EFFECTS = {"simple.fx", "error.fx", "shad2.fx"};

// Copies the engine's own effect files, by name, into the folder's Data\Effects.
inline void PutEngineEffects(const CTempDataFolder& data, std::initializer_list<const char*> names = ENGINE_EFFECTS) {
    for (const char* name : names)
        data.Put(std::string("Data/Effects/") + name, ReadEngineEffect(name));
}

// A hidden window of width x height on SDL's offscreen driver, made the kernel's main window, with
// the screen settings at its size; null when none could be made.
inline HWND OpenTestWindow(CPTaskKernel& kernel, int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    g_screenWidth = width;
    g_screenHeight = height;
    HWND window = GfxCreateHiddenWindow(width, height);
    if (window)
        kernel.SetMainWindow(window);
    return window;
}
