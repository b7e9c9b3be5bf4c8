#pragma once
// What the renderer benchmarks share: a display adapter that makes recording devices, the
// renderer's shut-down in the order the engine uses, a ground camera, and a clock.
#include <memory>

#include "BenchClock.h"

#include "Core/PGameObject.h"
#include "Core/PObject.h"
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
