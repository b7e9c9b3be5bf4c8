/*
 * Runs the game's Direct3D 9 device. Start makes the adapter, the device, the per-frame render
 * block and the default states, and Update draws each frame. Update clears the screen, draws the
 * level sky when both a sky and a level camera are set, lets the render frame draw the queued
 * scene and calls an optional scene hook. It then empties each registered material's renderables,
 * the queued lights and the render block, and presents. Layers keyed by integer collect a camera,
 * a world matrix and, per effect and texture block, the first material registered, each call
 * raising a use count. Debug drawing, fading and static meshes pass through to the render frame.
 */
#include "Render/PRender.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Render/PBaseCamera.h"
#include "Render/PDxError.h"
#include "Render/PEffect.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderFrame.h"
#include "Render/PSkyBase.h"
#include "Render/PTextureBlock.h"

// Each constructor sets this; the destructor clears it only if it still points at the instance
// being destroyed, so the most recently made renderer wins.
CPRender* g_renderer = nullptr;

namespace {

constexpr const char* SOURCE = "PRender";

// Direct3D keeps float render states (fog start and end, density) as their bit patterns.
DWORD FloatBits(float value) {
    DWORD bits;
    // memcpy reinterprets the bytes without converting them; for example 1.0f gives 0x3F800000.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Only these four sizes reach the mode list, whatever else the adapter reports.
bool IsListedModeSize(UINT width, UINT height) {
    return (width == 640 && height == 480) || (width == 800 && height == 600) || (width == 1024 && height == 768) ||
           (width == 1280 && height == 1024);
}

}  // namespace

// Uses CPDisplayAdapter::CreateDefault; the other constructor takes any factory, and a null one
// makes Start fail.
CPRender::CPRender() : CPRender(&CPDisplayAdapter::CreateDefault) {}

CPRender::CPRender(AdapterFactory factory) : m_factory(std::move(factory)) {
    m_directionalLight.Type = D3DLIGHT_DIRECTIONAL;
    m_directionalLight.Direction = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
    m_directionalLight.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    g_renderer = this;
    m_frame = std::make_unique<CPRenderFrame>(this);
    // The hooks capture this and the bloom member, which is why the destructor resets the frame
    // before anything else.
    m_frame->SetMotionBlurHook([this] { m_bloom.RenderMotionBlur(m_frame->IsBlank()); });
    m_frame->SetBloomHook([this] { m_bloom.RenderBloom(m_frame->IsBlank()); });
}

CPRender::~CPRender() {
    m_frame.reset();
    // The renderer owns the sky through a raw pointer.
    delete m_sky;
    m_sky = nullptr;
    m_layers.clear();
    m_shadowMaterial = nullptr;
    m_renderBlock = nullptr;
    m_staticBlock = nullptr;
    m_levelCamera = nullptr;
    // The post effects' resources go before the device they were made on.
    m_bloom.Release();
    ReleaseDevice();
    if (g_renderer == this)
        g_renderer = nullptr;
}

bool CPRender::Start() {
    if (!CPTask::Start())
        return false;
    GetLog()->Printf(0, "CPRender::Start\n");

    // Without a factory, or when it returns null, the start ends before any device exists.
    m_d3d = m_factory ? m_factory() : nullptr;
    if (!m_d3d) {
        m_isRunning = false;
        return false;
    }
    HRESULT hr = CreateDevice();
    if (FAILED(hr)) {
        LogDxError(SOURCE, 484, hr);
        ReleaseDevice();
        m_isRunning = false;
        return false;
    }

    // Every frame writes its geometry into this ring: without it there is nothing to draw
    // with, so the start fails rather than leave a block without buffers.
    m_renderBlock = CreateRenderBlock();
    if (!m_renderBlock) {
        GetLog()->Printf(0, "CPRender::Start: the render block's buffers could not be made\n");
        ReleaseDevice();
        m_isRunning = false;
        return false;
    }

    D3DCAPS9 caps{};
    // The anisotropy cap keeps its previous value when the query fails or reports zero.
    if (SUCCEEDED(m_d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)) && caps.MaxAnisotropy > 0)
        m_maxAnisotropy = caps.MaxAnisotropy;

    SetDefaultStates();

    if (CPMaterialLibrary* library = CPMaterialLibrary::GetInstance())
        m_shadowMaterial = library->GetMaterial(16, "shad2.fx", {});

    // A single blank black frame is presented at once, before anything else is drawn.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    m_device->BeginScene();
    m_device->EndScene();
    m_device->Present(nullptr, nullptr, nullptr, nullptr);

    // The grid is reset before it may be rebuilt, so with blur off it stays unbuilt with a vertex
    // count of 0.
    m_radialBlurGrid = CPRadialBlurGrid();
    if (g_blur)
        m_radialBlurGrid.Build(g_screenWidth, g_screenHeight);

    // The sky's drawables share the device; it must be theirs before the post effects start.
    CPSkyBase::s_device = m_device;
    m_bloom.Init(m_device);
    return true;
}

HRESULT CPRender::CreateDevice() {
    if (!m_d3d)
        return D3DERR_INVALIDCALL;
    // Rebuilt from zero on every call; ResetDevice hands this same struct to Reset.
    m_presentParams = D3DPRESENT_PARAMETERS{};
    D3DPRESENT_PARAMETERS& pp = m_presentParams;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.BackBufferCount = 1;

    D3DCAPS9 caps{};
    m_d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    // Hardware vertex processing is used only when the HAL reports hardware transform and
    // lighting. The query's result goes unchecked, so zeroed caps mean software processing.
    m_behaviourFlags = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                        : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Without a task kernel the device is made with no window.
    HWND window = g_taskKernel ? static_cast<HWND>(g_taskKernel->GetMainWindow()) : nullptr;

    // Windowed mode always gets a 32-bit back buffer and no multisampling. EnumVideoModes returns
    // at once here because it lists only full-screen modes.
    if (!g_fullScreen) {
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.BackBufferWidth = static_cast<UINT>(g_screenWidth);
        pp.BackBufferHeight = static_cast<UINT>(g_screenHeight);
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        pp.hDeviceWindow = window;
        m_isMultisampled = false;
        EnumVideoModes();
        return CreateDeviceOn(window, 1407);
    }

    // A 16-bit back buffer needs a format the display accepts; when it takes none, the game
    // starts in 32 bits rather than ask for a format no device can make.
    m_format16 = Choose16BitFormat();
    m_format32 = D3DFMT_A8R8G8B8;
    m_isMultisampled = false;
    EnumVideoModes();
    // Example: bpp 16 with R5G6B5 accepted uses R5G6B5. Bpp 16 with no 16-bit format accepted, or
    // any other bpp, uses A8R8G8B8.
    const D3DFORMAT format = (g_screenBPP == 16 && m_format16 != D3DFMT_UNKNOWN) ? m_format16 : m_format32;
    pp.BackBufferFormat = format;

    m_multisampleQualityLevels = 0;
    HRESULT hr = m_d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, FALSE,
                                                   D3DMULTISAMPLE_NONMASKABLE, &m_multisampleQualityLevels);
    // Multisampling needs the check to pass, a nonzero contrast setting and at least one quality
    // level. The highest level, count minus one, is then used: 4 levels give quality 3.
    m_isMultisampled = SUCCEEDED(hr) && g_contrast != 0 && m_multisampleQualityLevels > 0;
    if (m_isMultisampled) {
        pp.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
        pp.MultiSampleQuality = m_multisampleQualityLevels - 1;
    } else {
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    }
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    pp.Windowed = FALSE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferWidth = static_cast<UINT>(g_screenWidth);
    pp.BackBufferHeight = static_cast<UINT>(g_screenHeight);
    pp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.hDeviceWindow = window;

    hr = CreateDeviceOn(window, 1517);
    if (FAILED(hr))
        return hr;
    // Antialiasing starts off; Update turns it on at the start of each frame when multisampling is
    // in use.
    m_device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    return D3D_OK;
}

HRESULT CPRender::CreateDeviceOn(HWND window, int logLine) {
    const HRESULT hr =
        m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, m_behaviourFlags, &m_presentParams, &m_device);
    // The pointer is cleared on failure so that later calls see no device.
    if (FAILED(hr)) {
        m_device = nullptr;
        LogDxError(SOURCE, logLine, hr);
    }
    return hr;
}

D3DFORMAT CPRender::Choose16BitFormat() {
    // A1R5G5B5 first, as the game always asked for it; displays that refuse it as a display
    // format usually take one of the others.
    const D3DFORMAT candidates[] = {D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
    for (D3DFORMAT candidate : candidates) {
        // Each candidate is tested as both display and back-buffer format in full screen; the
        // first that passes is used.
        if (SUCCEEDED(m_d3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, candidate, candidate, FALSE)))
            return candidate;
    }
    return D3DFMT_UNKNOWN;
}

void CPRender::EnumVideoModes() {
    if (!g_fullScreen || !m_d3d)
        return;
    m_videoModes.clear();
    // The list is cleared first, so repeated calls do not accumulate. A 16-bit format that was not
    // found is skipped.
    for (D3DFORMAT format : {m_format16, m_format32}) {
        if (format == D3DFMT_UNKNOWN)
            continue;
        const UINT count = m_d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, format);
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode{};
            if (FAILED(m_d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, format, i, &mode)))
                continue;
            if (!IsListedModeSize(mode.Width, mode.Height))
                continue;
            bool isListed = false;
            for (const SPVideoMode& listed : m_videoModes)
                isListed |= listed.height == mode.Height && listed.width == mode.Width && listed.format == format;
            if (!isListed)
                m_videoModes.push_back({mode.Height, mode.Width, format});
        }
    }
    GetLog()->Printf(0, "Video modes:\n");
    for (const SPVideoMode& mode : m_videoModes)
        GetLog()->Printf(0, "%dx%dx%d\n", mode.width, mode.height, mode.format == m_format16 ? 16 : 32);
    GetLog()->Printf(0, "\n");
}

void CPRender::SetDefaultStates() {
    if (!m_device)
        return;
    IDirect3DDevice9* d = m_device;

    D3DXMATRIX view;
    D3DXMATRIX projection;
    const D3DXVECTOR3 eye(0.0f, 0.0f, 14.5f);
    const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    d->SetTransform(D3DTS_VIEW, &view);
    D3DXMatrixPerspectiveFovLH(&projection, 1.0995574f, 4.0f / 3.0f, 0.1f, 1000.0f);
    d->SetTransform(D3DTS_PROJECTION, &projection);

    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    SetTextureFilters();

    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Re-applies the stored ambient colour, so a device reset keeps the last SetAmbient value.
    d->SetRenderState(D3DRS_AMBIENT, m_ambient);

    d->SetFVF(0x2d2);

    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // Stage 1 clamps where stage 0 wraps.
    d->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    D3DMATERIAL9 material{};
    material.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    material.Ambient = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    material.Specular = D3DXCOLOR(0.3f, 0.3f, 0.3f, 1.0f);
    material.Emissive = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
    material.Power = 10.0f;
    d->SetMaterial(&material);

    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    d->SetRenderState(D3DRS_FOGDENSITY, FloatBits(0.0f));
    d->SetRenderState(D3DRS_FOGSTART, FloatBits(50.0f));
    const float distance = static_cast<float>(g_distance);
    // Fog ends 10% short of the view distance: distance 300 gives fog from 50 to 270.
    d->SetRenderState(D3DRS_FOGEND, FloatBits(distance - distance * 0.1f));
    d->SetRenderState(D3DRS_FOGCOLOR, m_fogColour);

    // Each call, including every reset, makes a new screen camera and sets it on layer 195 again,
    // which raises that layer's use count again.
    CPRef<CPBaseCamera> screenCamera = new CPBaseCamera();
    D3DXMATRIX ortho;
    // The projection is in pixels with y 0 at the top: bottom is the screen height, top 0.
    D3DXMatrixOrthoOffCenterLH(&ortho, 0.0f, static_cast<float>(g_screenWidth), static_cast<float>(g_screenHeight),
                               0.0f, 0.0f, 1.0f);
    screenCamera->SetView(ortho);
    SetLayerCamera(195, screenCamera);
}

void CPRender::SetTextureFilters() {
    if (!m_device)
        return;
    // Example: cap 16 and aniso 0.3 give ceil(4.8) = 5, while aniso 1 or more keeps 16. Only
    // sampler 0 goes anisotropic; sampler 1 stays linear.
    if (g_aniso > 0.0f) {
        DWORD anisotropy = m_maxAnisotropy;
        const float scaled = std::ceil(static_cast<float>(m_maxAnisotropy) * g_aniso);
        if (scaled < static_cast<float>(anisotropy))
            anisotropy = static_cast<DWORD>(scaled);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, anisotropy);
        m_device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        return;
    }
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        m_device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }
}

void CPRender::ResetDevice() {
    // Device objects and bloom are told the device is lost before Reset, even when there is no
    // device to reset.
    CPDeviceObject::LoseAll();
    m_bloom.OnLostDevice();
    if (!m_device)
        return;
    HRESULT hr = m_device->Reset(&m_presentParams);
    // After a failed Reset, this frame's queued blocks and lights are dropped and the objects stay
    // lost.
    if (FAILED(hr)) {
        LogDxError(SOURCE, 1891, hr);
        if (m_renderBlock)
            m_renderBlock->Clear();
        m_lightCount = 0;
        return;
    }
    CPDeviceObject::ResetAll();
    // States set on the device do not survive Reset, so the defaults, filters and bloom are set up
    // again.
    SetDefaultStates();
    m_bloom.Init(m_device);
}

void CPRender::Stop() {
    // Bloom and the static block go before the device they were made on.
    m_bloom.Release();
    m_staticBlock = nullptr;
    ReleaseDevice();
    CPTask::Stop();
}

void CPRender::UpdateRadialBlurGrid(float centreHeightFactor) {
    if (g_blur)
        m_radialBlurGrid.Update(centreHeightFactor, g_screenWidth, g_screenHeight);
}

CPRef<CPRenderBlock> CPRender::CreateRenderBlock() {
    CPRef<CPRenderBlock> block = new CPRenderBlock();
    if (!block->CreateBuffers(false, g_static ? 2 : 4, 0, 0))
        return nullptr;
    return block;
}

void CPRender::ReleaseDevice() {
    if (m_device) {
        // The sky's shared device is cleared only while it is still this one, so the sky is left
        // holding no released device.
        if (CPSkyBase::s_device == m_device)
            CPSkyBase::s_device = nullptr;
        m_device->Release();
        m_device = nullptr;
    }
    m_d3d.reset();
}

void CPRender::EvictManagedResources() {
    if (m_device)
        m_device->EvictManagedResources();
}

CPRef<CPRenderBlock> CPRender::GetRenderBlock() const { return m_renderBlock; }

CPRef<CPRenderBlock> CPRender::GetStaticBlock() {
    // Made on the first request once a device exists, then kept. A failed creation leaves it null,
    // so the next call tries again.
    if (!m_staticBlock && m_device) {
        CPRef<CPRenderBlock> block = new CPRenderBlock();
        if (block->CreateBuffers(true, 1, 0, 0))
            m_staticBlock = block;
    }
    return m_staticBlock;
}

void CPRender::Update() {
    if (!m_device)
        return;
    if (m_renderBlock)
        m_renderBlock->Prepare();

    // While the device is lost, no frame is drawn, but everything queued for it is dropped so that
    // queues do not grow across lost frames.
    if (FAILED(m_device->TestCooperativeLevel())) {
        if (m_renderBlock)
            m_renderBlock->Clear();
        m_lightCount = 0;
        m_queuedObjectCount = 0;
        m_frame->ForgetDebugLists();
        return;
    }
    m_frame->Begin();
    m_device->BeginScene();
    m_device->BeginPassTime("clear");
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    if (m_isMultisampled)
        m_device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);

    // The sky belongs to a level: only while one has handed in its camera.
    if (m_sky && m_levelCamera) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        m_device->BeginPassTime("sky");
        // Fog is off only while the sky draws, then turned back on for the scene.
        m_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        m_device->SetTransform(D3DTS_WORLD, &identity);
        m_device->SetTransform(D3DTS_VIEW, &m_levelCamera->GetRotationView());
        m_device->SetTransform(D3DTS_PROJECTION, &m_levelCamera->GetSkyProjection());
        m_sky->Render(g_deltaTime);
        m_frame->MarkDrawn();
        m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    }
    m_frame->Draw();
    m_device->EndPassTime();
    // The hook runs inside the scene, after the frame has drawn and before the per-frame cleanup.
    if (m_sceneHook)
        m_sceneHook();

    // The queued blocks belong to this frame only; a material keeps its registration.
    for (auto& [key, layer] : m_layers) {
        for (auto& [effect, entry] : layer.effects) {
            for (auto& [block, batch] : entry.batches) {
                if (batch.material)
                    batch.material->ClearRenderables();
            }
        }
    }

    // Lights queued but never applied are dropped here too.
    m_lightCount = 0;
    m_device->EndScene();
    m_device->Present(nullptr, nullptr, nullptr, nullptr);
    if (m_renderBlock)
        m_renderBlock->Clear();
    m_queuedObjectCount = 0;
}

void CPRender::SetLayerCamera(int key, const CPRef<CPBaseCamera>& camera) {
    // operator[] creates the layer on first use. Each call raises its use count, and only
    // ReleaseLayer lowers it.
    CPRenderLayer& layer = m_layers[key];
    ++layer.useCount;
    layer.key = key;
    layer.camera = camera;
}

void CPRender::SetLayerWorld(const D3DXMATRIX& world, int key) {
    CPRenderLayer& layer = m_layers[key];
    ++layer.useCount;
    layer.key = key;
    layer.hasWorld = true;
    layer.world = world;
}

void CPRender::ReleaseLayer(int key) {
    // Layers stay in the map at any count; nothing here removes one.
    CPRenderLayer& layer = m_layers[key];
    layer.key = key;
    --layer.useCount;
}

void CPRender::AddMaterial(CPMaterial* material) {
    const int key = material->GetLayerKey();
    CPRenderLayer& layer = m_layers[key];
    layer.key = key;
    ++layer.useCount;
    // Keyed by effect, then by texture block. The first material for a pair becomes the batch's
    // material, and later ones only raise the count: two materials sharing both give one batch,
    // count 2, holding the first.
    CPRenderLayerEffect& entry = layer.effects[material->GetEffect()];
    if (++entry.useCount == 1)
        entry.effect = material->GetEffect();
    CPRenderLayerBatch& batch = entry.batches[material->GetTextureBlock()];
    if (++batch.useCount == 1) {
        batch.textureBlock = material->GetTextureBlock();
        batch.material = material;
    }
}

const CPRenderLayer* CPRender::FindLayer(int key) const {
    auto it = m_layers.find(key);
    return it == m_layers.end() ? nullptr : &it->second;
}

bool CPRender::QueueLight(const D3DLIGHT9& light) {
    // Lights past MAX_LIGHTS are refused, and the caller gets false.
    if (m_lightCount >= MAX_LIGHTS)
        return false;
    m_lights[m_lightCount++] = light;
    return true;
}

void CPRender::ApplyLights() {
    if (m_device) {
        // Slots up to the count get the queued lights; every higher slot up to MAX_LIGHTS is
        // switched off, so earlier lights do not linger.
        for (int i = 0; i < m_lightCount; ++i) {
            m_device->SetLight(static_cast<DWORD>(i), &m_lights[i]);
            m_device->LightEnable(static_cast<DWORD>(i), TRUE);
        }
        for (int i = m_lightCount; i < MAX_LIGHTS; ++i)
            m_device->LightEnable(static_cast<DWORD>(i), FALSE);
    }
    // The last directional light queued becomes the stored one, even without a device.
    for (int i = 0; i < m_lightCount; ++i) {
        if (m_lights[i].Type == D3DLIGHT_DIRECTIONAL)
            m_directionalLight = m_lights[i];
    }
    // The queue empties on every call, so lights must be queued again before the next apply.
    m_lightCount = 0;
}

void CPRender::SetAmbient(D3DCOLOR colour, float red, float green, float blue) {
    // The packed colour serves the device and SetDefaultStates after a reset; the float copy is
    // kept alongside.
    m_ambient = colour;
    m_ambientColour = D3DXCOLOR(red, green, blue, 1.0f);
    if (m_device)
        m_device->SetRenderState(D3DRS_AMBIENT, colour);
}

void CPRender::SetSky(CPSkyBase* sky) {
    // Setting the current sky again does nothing. Otherwise the old sky is deleted and the
    // renderer takes ownership of the new one.
    if (sky == m_sky)
        return;
    delete m_sky;
    m_sky = sky;
}

void CPRender::CreateSky(int number) {
    // The old sky goes even when no new one can be made, leaving none.
    SetSky(nullptr);
    if (!CPSkyBase::s_factory) {
        GetLog()->Printf(0, "CPRender::CreateSky: no sky can be made\n");
        return;
    }
    CPSkyBase* sky = CPSkyBase::s_factory();
    if (!sky)
        return;
    char name[32];
    // Number 3 gives skyscape3.txt; the buffer fits any int.
    std::snprintf(name, sizeof(name), "skyscape%d.txt", number);
    sky->Load(name);
    SetSky(sky);
}

void CPRender::SetLevelCamera(const CPRef<CPBaseCamera>& camera) { m_levelCamera = camera; }

void CPRender::PrewarmSky() {
    if (!m_sky)
        return;
    // Ten renders with a step of 0.01 each, then the start flags are set.
    for (int i = 0; i < 10; ++i)
        m_sky->Render(0.01f);
    m_sky->SetStartFlags(1, 0);
}

// From here on each method passes straight through to the render frame.
void CPRender::DrawLoadingScreen(int percent) { m_frame->DrawLoadingScreen(percent); }
void CPRender::SetFade(float value) { m_frame->SetFade(value); }
float CPRender::GetFade() const { return m_frame->GetFade(); }
void CPRender::DrawLine(D3DCOLOR colour, const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    m_frame->DrawLine(colour, from, to);
}
void CPRender::AddLineStrip(std::vector<CPVertex> strip) { m_frame->AddLineStrip(std::move(strip)); }
void CPRender::DrawLineStrips() { m_frame->DrawLineStrips(); }
void CPRender::AddBoundingBox(const CPBoundingBox& box) { m_frame->AddBoundingBox(box); }
void CPRender::DrawBoundingBoxes() { m_frame->DrawBoundingBoxes(); }
CPStaticMesh* CPRender::GetStaticMesh(const std::string& name, const CPVertex* vertices, const uint16_t* indices,
                                      int vertexCount, int indexCount) {
    return m_frame->GetStaticMesh(name, vertices, indices, vertexCount, indexCount);
}
void CPRender::ReleaseStaticMeshes() { m_frame->ReleaseStaticMeshes(); }
D3DXVECTOR3 CPRender::ProjectSkyPoint(const D3DXVECTOR3& point) const { return m_frame->ProjectSkyPoint(point); }
int CPRender::GetDrawCallCount() const { return m_frame->GetDrawCallCount(); }
int CPRender::GetTriangleCount() const { return m_frame->GetTriangleCount(); }
