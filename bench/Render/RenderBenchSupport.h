#pragma once
// What the renderer benchmarks share: a display adapter that makes recording devices, the
// renderer's shut-down in the order the engine uses, a ground camera, a clock, and a read of
// one pixel that makes a frame's timing include the device's work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchClock.h"

#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Gfx/GfxRecordingDevice.h"
#include "Render/PDisplayAdapter.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderObject.h"

// Makes recording devices; accepts everything.
class CRecordingAdapter final : public CPDisplayAdapter {
public:
    UINT GetAdapterModeCount(UINT, D3DFORMAT) override { return 0; }
    HRESULT EnumAdapterModes(UINT, D3DFORMAT, UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9* caps) override {
        *caps = D3DCAPS9{};
        caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        caps->MaxAnisotropy = 16;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override { return D3D_OK; }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE, DWORD*) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) override {
        *device = new CGfxRecordingDevice(*params);
        return D3D_OK;
    }
};

// A renderer (not started) whose devices record.
inline CPRef<CPRender> NewRecordingRender() {
    return new CPRender([] { return std::unique_ptr<CPDisplayAdapter>(new CRecordingAdapter()); });
}

// Stops the renderer and lets it go, then the material library: the renderer's blocks hold
// materials, so they must be collected before the library is.
inline void StopRender(CPRef<CPRender>& render, std::unique_ptr<CPMaterialLibrary>& library) {
    if (render)
        render->Stop();
    render = nullptr;
    CollectGarbage();
    library.reset();
    CollectGarbage();
}

// A perspective camera with z up, a 60-degree field of view and a range of 1 to 1000, updated.
inline CPRef<CPPerspectiveCamera> NewGroundCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt) {
    CPRef<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    camera->SetEye(eye);
    camera->SetLookAt(lookAt);
    camera->SetUp(D3DXVECTOR3(0, 0, 1));
    camera->SetFieldOfView(1.0471976f);
    camera->SetNear(1.0f);
    camera->SetFar(1000.0f);
    camera->SetViewDirty();
    camera->SetProjectionDirty();
    camera->Update();
    return camera;
}

// A game object drawn as one quad of the four corners (in strip order: two triangles), in one
// colour, with the material.
inline CPRef<CPGameObject> NewQuadObject(const D3DXVECTOR3 (&corners)[4], D3DCOLOR diffuse,
                                         const CPRef<CPMaterial>& material) {
    CPRef<CPGameObject> object = new CPGameObject("quad");
    CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
    for (const auto& corner : corners) {
        CPVertex v;
        v.position = corner;
        v.diffuse = diffuse;
        mesh->GetVertices().push_back(v);
    }
    mesh->GetWorldVertices() = mesh->GetVertices();
    mesh->GetIndices() = {0, 1, 2, 2, 1, 3};
    mesh->SetMaterial(material);
    object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
    return object;
}

// Wall and process CPU milliseconds of frames, summed. The CPU time counts the device's worker
// threads too: on a loaded machine it shows the work where the wall time shows the waiting.
struct SFrameTimes {
    double wallMs = 0.0;
    double cpuMs = 0.0;

    template <class Body>
    void Add(Body body) {
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        body();
        wallMs += TimeSince<std::milli>(start);
        cpuMs += (ProcessCpuSeconds() - cpuStart) * 1e3;
    }
    // Per frame, as name_ms and name_cpu_ms.
    void Report(benchmark::State& state, const std::string& name, double frames) const {
        state.counters[name + "_ms"] = wallMs / frames;
        state.counters[name + "_cpu_ms"] = cpuMs / frames;
    }
};

// Reads one pixel of the back buffer into memory: called last in a frame's scene, it makes the
// clock wait for everything the device was given. Not ready without a device.
class CPixelProbe {
public:
    explicit CPixelProbe(IDirect3DDevice9* device) : m_device(device) {
        if (!device)
            return;
        device->CreateRenderTarget(1, 1, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &m_probe, nullptr);
        device->CreateOffscreenPlainSurface(1, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &m_copy, nullptr);
    }
    ~CPixelProbe() {
        if (m_probe)
            m_probe->Release();
        if (m_copy)
            m_copy->Release();
    }
    CPixelProbe(const CPixelProbe&) = delete;
    CPixelProbe& operator=(const CPixelProbe&) = delete;

    bool IsReady() const { return m_probe && m_copy; }
    void Read() {
        CGfxSurface* back = nullptr;
        if (!IsReady() || FAILED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
            return;
        m_device->StretchRect(back, nullptr, m_probe, nullptr, D3DTEXF_POINT);
        m_device->GetRenderTargetData(m_probe, m_copy);
        back->Release();
    }

private:
    IDirect3DDevice9* m_device;
    CGfxSurface* m_probe = nullptr;
    CGfxSurface* m_copy = nullptr;
};
