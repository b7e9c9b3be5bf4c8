/*
 * Wraps the Direct3D object behind the display-adapter interface. CreateDefault asks
 * Direct3DCreate9 for the object and hands it to a private adapter class. Each of that class's six
 * methods passes its arguments straight to the object and returns its result unchanged. The
 * wrapper takes over the one reference Direct3DCreate9 returns and releases it in its destructor,
 * so the object lives as long as the unique_ptr that holds the adapter.
 */
#include "Render/PDisplayAdapter.h"

namespace {

class CPGfxAdapter final : public CPDisplayAdapter {
public:
    explicit CPGfxAdapter(IDirect3D9* d3d) : m_d3d(d3d) {}
    // Only CreateDefault constructs this class, and it never passes null, so Release needs no
    // check.
    ~CPGfxAdapter() override { m_d3d->Release(); }

    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        return m_d3d->GetAdapterModeCount(adapter, format);
    }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override {
        return m_d3d->EnumAdapterModes(adapter, format, mode, displayMode);
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        return m_d3d->GetDeviceCaps(adapter, type, caps);
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override {
        return m_d3d->CheckDeviceType(adapter, type, displayFormat, backBufferFormat, windowed);
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override {
        return m_d3d->CheckDeviceMultiSampleType(adapter, type, format, windowed, multiSample, qualityLevels);
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
        return m_d3d->CreateDevice(adapter, type, focusWindow, behaviourFlags, params, device);
    }

private:
    IDirect3D9* m_d3d;
};

}  // namespace

std::unique_ptr<CPDisplayAdapter> CPDisplayAdapter::CreateDefault() {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    // Failure returns before any wrapper exists, so there is nothing to release.
    if (!d3d)
        return nullptr;
    return std::make_unique<CPGfxAdapter>(d3d);
}
