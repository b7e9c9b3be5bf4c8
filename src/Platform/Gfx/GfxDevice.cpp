/*
 * CGfxDevice keeps a software copy of the state of a Direct3D 9 style device: render, stage and
 * sampler states, transforms, material, lights, viewport, bound buffers, textures, targets and a
 * shader program. Most setters raise a bit in m_dirty only when the stored value actually changes.
 * Bindings are reference-counted through Assign. Every live resource sits in m_resources, so Reset
 * can refuse while the caller still holds default-pool resources, and the destructor can detach
 * any that survive it. Device loss is simulated by SimulateDeviceLoss and FailNextResets, which
 * steer TestCooperativeLevel and Reset. Named passes are timed by wall clock, CPU clock and GPU
 * timer queries, gathered per frame and handed out by PublishPassTimes.
 */
#include "Platform/Gfx/GfxDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "Platform/Math/D3DXMath.h"

namespace {

// Float render states such as FOGEND and POINTSIZE live in DWORD slots as the float's raw bit
// pattern, so 1.0f is stored as its IEEE bits, not as the integer 1. memcpy copies those bits
// without breaking aliasing rules.
DWORD FloatBits(float f) {
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Used as the reset value for world, view, projection and every texture-stage transform.
D3DMATRIX Identity() {
    D3DMATRIX m;
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Filler for light slots that are created only because a higher index was set or enabled: a white
// directional light pointing along +z.
D3DLIGHT9 DefaultLight() {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f);
    light.Direction = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    return light;
}

// The new value gains a reference before the old one loses its own. Assigning a slot its current
// object therefore goes 1 to 2 to 1 and never frees it on the way. A null on either side is
// skipped.
template <typename T>
void Assign(T*& slot, T* value) {
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

}

// Builds defaults from whatever m_params holds at construction, including the viewport size and
// ZENABLE.
CGfxDevice::CGfxDevice() { ResetStates(); }

namespace {

// Converts a timespec to milliseconds, so 2 s plus 500000 ns gives 2000.5. It is called with the
// monotonic clock for wall time and with the process CPU clock for CPU time.
double ClockMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

}

// Turning timing off while it is on closes the open pass and takes every pending timer query
// before the frame's passes are dropped, so no query is left unclaimed. Turning it on only sets
// the flag.
void CGfxDevice::SetPassTiming(bool isOn) {
    if (!isOn && m_isPassTiming) {
        StopPassTime();
        for (auto& [pass, query] : m_framePasses)
            TakeTimerQuery(query);
        m_framePasses.clear();
    }
    m_isPassTiming = isOn;
}

// Any open pass is closed first, so passes never nest: starting "shadow" while "scene" is open
// ends "scene". FinishWork runs before the start times are read, and a null name becomes an empty
// one.
void CGfxDevice::StartPassTime(const char* name) {
    StopPassTime();
    FinishWork();
    m_openPass.name = name ? name : "";
    m_openPass.wallStart = ClockMs(CLOCK_MONOTONIC);
    m_openPass.cpuStart = ClockMs(CLOCK_PROCESS_CPUTIME_ID);
    // The draw counter is only snapshotted here. StopPassTime subtracts this value to get the
    // pass's own draws.
    m_openPass.drawStart = m_stats.drawCalls;
    m_openPass.query = StartTimerQuery();
    m_isPassOpen = true;
}

// Does nothing when no pass is open. Otherwise the GPU query is stopped, FinishWork runs, and only
// then are the clocks read. Draws are a difference, so 120 at start and 135 at stop gives 15.
void CGfxDevice::StopPassTime() {
    if (!m_isPassOpen)
        return;
    m_isPassOpen = false;
    StopTimerQuery(m_openPass.query);
    FinishWork();
    PassTime pass;
    pass.name = m_openPass.name;
    pass.wallMs = ClockMs(CLOCK_MONOTONIC) - m_openPass.wallStart;
    pass.cpuMs = ClockMs(CLOCK_PROCESS_CPUTIME_ID) - m_openPass.cpuStart;
    pass.draws = m_stats.drawCalls - m_openPass.drawStart;
    // The query stays paired with its pass and gpuMs stays unset. PublishPassTimes reads the GPU
    // time later.
    m_framePasses.emplace_back(std::move(pass), m_openPass.query);
}

// Closes any open pass and then replaces the published list with this frame's passes, in start
// order. Each pass gets its GPU time from TakeTimerQuery at this point.
void CGfxDevice::PublishPassTimes() {
    if (!m_isPassTiming)
        return;
    StopPassTime();
    m_passTimes.clear();
    for (auto& [pass, query] : m_framePasses) {
        pass.gpuMs = TakeTimerQuery(query);
        m_passTimes.push_back(std::move(pass));
    }
    m_framePasses.clear();
}

CGfxDevice::~CGfxDevice() {
    // Every binding is dropped first, so the device's own references are gone before the surviving
    // resources are detached.
    for (CGfxBaseTexture*& texture : m_textures)
        Assign(texture, static_cast<CGfxBaseTexture*>(nullptr));
    Assign(m_stream, static_cast<CGfxVertexBuffer*>(nullptr));
    Assign(m_indices, static_cast<CGfxIndexBuffer*>(nullptr));
    Assign(m_renderTarget, static_cast<CGfxSurface*>(nullptr));
    Assign(m_depthStencil, static_cast<CGfxSurface*>(nullptr));
    Assign(m_backBuffer, static_cast<CGfxSurface*>(nullptr));
    Assign(m_autoDepthStencil, static_cast<CGfxSurface*>(nullptr));
    Assign(m_program, static_cast<CGfxShaderProgram*>(nullptr));
    // Resources the caller still holds outlive the device: they keep their memory only.
    for (CGfxResource* resource : m_resources)
        resource->m_device = nullptr;
    m_resources.clear();
}

UINT CGfxDevice::AddRef() { return ++m_refs; }

// At zero the object deletes itself. The count returned afterwards comes from the local copy, not
// from the freed member.
UINT CGfxDevice::Release() {
    const UINT left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

void CGfxDevice::OnResourceCreated(CGfxResource* resource) { m_resources.push_back(resource); }

// Erases by moving the last element into the gap, so m_resources keeps no order. A resource not in
// the list is ignored.
void CGfxDevice::OnResourceDestroyed(CGfxResource* resource) {
    auto it = std::find(m_resources.begin(), m_resources.end(), resource);
    if (it != m_resources.end()) {
        *it = m_resources.back();
        m_resources.pop_back();
    }
}

// Counts default-pool resources, shader programs excluded, that hold more references than the
// device's own bindings account for; Reset refuses while this is nonzero. Example: a default-pool
// texture bound to stages 0 and 2 with 3 references has held 2, so it counts. After the caller
// releases it, 2 references are not more than held 2, so it is skipped.
UINT CGfxDevice::CountDefaultPoolResources() const {
    UINT count = 0;
    for (CGfxResource* resource : m_resources) {
        if (resource->GetPool() != D3DPOOL_DEFAULT || resource->GetType() == GFX_RTYPE_SHADERPROGRAM)
            continue;
        // The implicit surfaces count only while someone besides the device holds them.
        if (resource == m_backBuffer || resource == m_autoDepthStencil) {
            // One reference belongs to the implicit slot itself, plus one for each target binding
            // that points at it. A back buffer bound as render target with 2 references is
            // therefore held only by the device.
            UINT own = 1;
            if (m_renderTarget == resource)
                ++own;
            if (m_depthStencil == resource)
                ++own;
            if (resource->m_refs <= own)
                continue;
        }
        // Bindings the device holds itself do not keep a resource alive for this check.
        UINT held = 0;
        for (CGfxBaseTexture* texture : m_textures)
            held += texture == resource;
        held += m_stream == resource;
        held += m_indices == resource;
        held += m_renderTarget == resource;
        held += m_depthStencil == resource;
        if (resource->m_refs <= held)
            continue;
        ++count;
    }
    return count;
}

// Every table is zeroed first, so any state not listed below defaults to 0. ZENABLE follows
// whether the present parameters ask for an automatic depth buffer.
void CGfxDevice::ResetStates() {
    std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0);
    DWORD* rs = m_renderStates;
    rs[D3DRS_ZENABLE] = m_params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGSTART] = FloatBits(0.0f);
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_TEXTUREFACTOR] = 0xffffffffu;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xffffffffu;
    rs[D3DRS_COLORWRITEENABLE] = 0xf;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_BLENDFACTOR] = 0xffffffffu;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    for (DWORD stage = 0; stage < GFX_MAX_TEXTURE_STAGES; ++stage) {
        DWORD* ts = m_stageStates[stage];
        std::fill(ts, ts + GFX_STAGE_STATE_COUNT, 0);
        // Only stage 0 is active by default: its colour is the texture modulated by the incoming
        // colour, and its alpha is the texture's. Each later stage is disabled and reads texture
        // coordinate set equal to its own index.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        m_textureTransforms[stage] = Identity();
    }
    for (DWORD sampler = 0; sampler < GFX_MAX_SAMPLERS; ++sampler) {
        DWORD* ss = m_samplerStates[sampler];
        std::fill(ss, ss + GFX_SAMPLER_STATE_COUNT, 0);
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
        // Sampler defaults are wrap addressing and point filtering with no mipmapping, and the
        // bound texture is released.
        Assign(m_textures[sampler], static_cast<CGfxBaseTexture*>(nullptr));
    }
    m_world = m_view = m_projection = Identity();
    m_material = D3DMATERIAL9{};
    m_lights.clear();
    m_fvf = 0;
    Assign(m_stream, static_cast<CGfxVertexBuffer*>(nullptr));
    m_streamOffset = m_streamStride = 0;
    Assign(m_indices, static_cast<CGfxIndexBuffer*>(nullptr));
    Assign(m_program, static_cast<CGfxShaderProgram*>(nullptr));
    m_constants.clear();
    // Targets go back to the implicit surfaces, which may be null, and the viewport to the
    // back-buffer size from m_params.
    Assign(m_renderTarget, m_backBuffer);
    Assign(m_depthStencil, m_autoDepthStencil);
    m_viewport = {0, 0, m_params.BackBufferWidth, m_params.BackBufferHeight, 0.0f, 1.0f};
    m_isInScene = false;
    // Everything is marked dirty, so the whole state is applied again on next use.
    m_dirty = DIRTY_ALL;
}

// The bound targets are compared with the old implicit surfaces before those are replaced. In the
// other order the comparison would see the new pointers, and a render target still bound to the
// old back buffer would stay there.
void CGfxDevice::SetImplicitSurfaces(CGfxSurface* backBuffer, CGfxSurface* depthStencil) {
    if (m_renderTarget == m_backBuffer)
        Assign(m_renderTarget, backBuffer);
    if (m_depthStencil == m_autoDepthStencil)
        Assign(m_depthStencil, depthStencil);
    Assign(m_backBuffer, backBuffer);
    Assign(m_autoDepthStencil, depthStencil);
    m_dirty |= DIRTY_TARGETS;
}

// Uses up one of the failures queued by FailNextResets: after FailNextResets(2), two Resets fail
// and the third goes on.
bool CGfxDevice::TakeResetFailure() {
    if (m_resetFailures == 0)
        return false;
    --m_resetFailures;
    return true;
}

// Maps a primitive count to the vertices it reads. For 10 primitives a triangle list reads 30
// vertices and a strip or fan reads 12. An unlisted type gives 0.
UINT CGfxDevice::PrimitiveVertexCount(D3DPRIMITIVETYPE type, UINT count) {
    switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
    }
    return 0;
}

// The sum is done in 64 bits so large UINT products cannot wrap. With offset 16, first 2, count 3
// and stride 32 it needs 16 + 5*32 = 176 bytes. It is false when no stream is bound.
bool CGfxDevice::StreamHolds(UINT first, UINT count) const {
    return m_stream &&
           uint64_t(m_streamOffset) + (uint64_t(first) + count) * m_streamStride <= uint64_t(m_stream->GetSize());
}

// Indices are 4 bytes for INDEX32 and 2 otherwise, so first 6 and count 6 need 24 bytes of 16-bit
// indices. It is false when no index buffer is bound.
bool CGfxDevice::IndicesHold(UINT first, UINT count) const {
    const uint64_t indexSize = m_indices && m_indices->GetFormat() == D3DFMT_INDEX32 ? 4 : 2;
    return m_indices && (uint64_t(first) + count) * indexSize <= uint64_t(m_indices->GetSize());
}

// ---- Device ----------------------------------------------------------------------------------

HRESULT CGfxDevice::TestCooperativeLevel() {
    // While lost, the first m_lostChecks calls report DEVICELOST and each later one reports
    // DEVICENOTRESET. SimulateDeviceLoss(2) gives two DEVICELOST results, then NOTRESET.
    if (!m_isLost)
        return D3D_OK;
    if (m_lostChecks > 0) {
        --m_lostChecks;
        return D3DERR_DEVICELOST;
    }
    return D3DERR_DEVICENOTRESET;
}

HRESULT CGfxDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params)
        return D3DERR_INVALIDCALL;
    // A queued failure leaves the device lost without touching any state.
    if (TakeResetFailure()) {
        m_isLost = true;
        return D3DERR_DEVICELOST;
    }
    // A reset returns every state to its default, so the device's own bindings go first and
    // only references the caller still holds can block it.
    ResetStates();
    // With the device's own bindings already released, only references the caller still holds can
    // block the reset.
    if (CountDefaultPoolResources() > 0) {
        m_isLost = true;
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT CGfxDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps)
        return D3DERR_INVALIDCALL;
    GfxFillDeviceCaps(caps);
    return D3D_OK;
}

HRESULT CGfxDevice::EvictManagedResources() { return D3D_OK; }

HRESULT CGfxDevice::GetPresentParameters(D3DPRESENT_PARAMETERS* params) const {
    if (!params)
        return D3DERR_INVALIDCALL;
    *params = m_params;
    return D3D_OK;
}

void CGfxDevice::SimulateDeviceLoss(UINT lostChecks) {
    m_isLost = true;
    m_lostChecks = lostChecks;
}

void CGfxDevice::FailNextResets(UINT count) { m_resetFailures = count; }

// Begin and end must alternate: a second BeginScene, or EndScene outside a scene, is refused.
HRESULT CGfxDevice::BeginScene() {
    if (m_isInScene)
        return D3DERR_INVALIDCALL;
    m_isInScene = true;
    return D3D_OK;
}

HRESULT CGfxDevice::EndScene() {
    if (!m_isInScene)
        return D3DERR_INVALIDCALL;
    m_isInScene = false;
    return D3D_OK;
}

// ---- States ----------------------------------------------------------------------------------

HRESULT CGfxDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The bound check keeps the index inside m_renderStates. Writing the value already stored
    // leaves m_dirty alone, so repeated calls cost nothing later.
    if (DWORD(state) >= GFX_RENDER_STATE_COUNT)
        return D3DERR_INVALIDCALL;
    if (m_renderStates[state] != value) {
        m_renderStates[state] = value;
        m_dirty |= DIRTY_RENDER;
    }
    return D3D_OK;
}

HRESULT CGfxDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
    if (!value || DWORD(state) >= GFX_RENDER_STATE_COUNT)
        return D3DERR_INVALIDCALL;
    *value = m_renderStates[state];
    return D3D_OK;
}

HRESULT CGfxDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= GFX_MAX_TEXTURE_STAGES || DWORD(type) >= GFX_STAGE_STATE_COUNT)
        return D3DERR_INVALIDCALL;
    if (m_stageStates[stage][type] != value) {
        m_stageStates[stage][type] = value;
        m_dirty |= DIRTY_STAGES;
    }
    return D3D_OK;
}

HRESULT CGfxDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const {
    if (!value || stage >= GFX_MAX_TEXTURE_STAGES || DWORD(type) >= GFX_STAGE_STATE_COUNT)
        return D3DERR_INVALIDCALL;
    *value = m_stageStates[stage][type];
    return D3D_OK;
}

HRESULT CGfxDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= GFX_MAX_SAMPLERS || DWORD(type) >= GFX_SAMPLER_STATE_COUNT)
        return D3DERR_INVALIDCALL;
    if (m_samplerStates[sampler][type] != value) {
        m_samplerStates[sampler][type] = value;
        m_dirty |= DIRTY_SAMPLERS;
    }
    return D3D_OK;
}

HRESULT CGfxDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const {
    if (!value || sampler >= GFX_MAX_SAMPLERS || DWORD(type) >= GFX_SAMPLER_STATE_COUNT)
        return D3DERR_INVALIDCALL;
    *value = m_samplerStates[sampler][type];
    return D3D_OK;
}

// The stage is bounded by GFX_MAX_SAMPLERS, the size of m_textures, not by the texture-stage
// count. Rebinding the same texture changes neither its references nor the dirty bits.
HRESULT CGfxDevice::SetTexture(DWORD stage, CGfxBaseTexture* texture) {
    if (stage >= GFX_MAX_SAMPLERS)
        return D3DERR_INVALIDCALL;
    if (m_textures[stage] != texture) {
        Assign(m_textures[stage], texture);
        m_dirty |= DIRTY_TEXTURES;
    }
    return D3D_OK;
}

// A non-null result carries a new reference that the caller must release. An empty stage returns
// D3D_OK with null.
HRESULT CGfxDevice::GetTexture(DWORD stage, CGfxBaseTexture** texture) const {
    if (!texture || stage >= GFX_MAX_SAMPLERS)
        return D3DERR_INVALIDCALL;
    *texture = m_textures[stage];
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

// Texture transforms are addressed as D3DTS_TEXTURE0 plus the stage. The change test compares
// bytes, so -0.0 replacing 0.0 counts as a change.
HRESULT CGfxDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix)
        return D3DERR_INVALIDCALL;
    D3DMATRIX* slot = nullptr;
    if (state == D3DTS_WORLD)
        slot = &m_world;
    else if (state == D3DTS_VIEW)
        slot = &m_view;
    else if (state == D3DTS_PROJECTION)
        slot = &m_projection;
    else if (DWORD(state) >= D3DTS_TEXTURE0 && DWORD(state) < D3DTS_TEXTURE0 + GFX_MAX_TEXTURE_STAGES)
        slot = &m_textureTransforms[state - D3DTS_TEXTURE0];
    else
        return D3DERR_INVALIDCALL;
    if (std::memcmp(slot->m, matrix->m, sizeof slot->m) != 0) {
        *slot = *matrix;
        m_dirty |= DIRTY_TRANSFORM;
    }
    return D3D_OK;
}

HRESULT CGfxDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const {
    if (!matrix)
        return D3DERR_INVALIDCALL;
    if (state == D3DTS_WORLD)
        *matrix = m_world;
    else if (state == D3DTS_VIEW)
        *matrix = m_view;
    else if (state == D3DTS_PROJECTION)
        *matrix = m_projection;
    else if (DWORD(state) >= D3DTS_TEXTURE0 && DWORD(state) < D3DTS_TEXTURE0 + GFX_MAX_TEXTURE_STAGES)
        *matrix = m_textureTransforms[state - D3DTS_TEXTURE0];
    else
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT CGfxDevice::SetMaterial(const D3DMATERIAL9* material) {
    if (!material)
        return D3DERR_INVALIDCALL;
    if (std::memcmp(&m_material, material, sizeof m_material) != 0) {
        m_material = *material;
        m_dirty |= DIRTY_MATERIAL;
    }
    return D3D_OK;
}

HRESULT CGfxDevice::GetMaterial(D3DMATERIAL9* material) const {
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = m_material;
    return D3D_OK;
}

HRESULT CGfxDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    // The 4096 cap bounds how far m_lights can grow, because a high index resizes the table up to
    // it.
    if (!light || index >= 4096)
        return D3DERR_INVALIDCALL;
    if (light->Type != D3DLIGHT_POINT && light->Type != D3DLIGHT_SPOT && light->Type != D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // Growing fills the gap with default lights that are neither set nor enabled.
    if (m_lights.size() <= index)
        m_lights.resize(index + 1, LightSlot{DefaultLight(), false, false});
    m_lights[index].isSet = true;
    if (std::memcmp(&m_lights[index].light, light, sizeof *light) != 0) {
        m_lights[index].light = *light;
        // A disabled light is only stored. LightEnable raises DIRTY_LIGHTS when it is switched on.
        if (m_lights[index].isEnabled)
            m_dirty |= DIRTY_LIGHTS;
    }
    return D3D_OK;
}

HRESULT CGfxDevice::GetLight(DWORD index, D3DLIGHT9* light) const {
    // A slot created only by growth was never set, so reading it fails just like an index past the
    // table.
    if (!light || index >= m_lights.size() || !m_lights[index].isSet)
        return D3DERR_INVALIDCALL;
    *light = m_lights[index].light;
    return D3D_OK;
}

HRESULT CGfxDevice::LightEnable(DWORD index, BOOL enable) {
    if (index >= 4096)
        return D3DERR_INVALIDCALL;
    // Disabling a light past the table succeeds without growing it. Enabling one marks it set, so
    // a light enabled before SetLight reads back as the default light.
    if (m_lights.size() <= index) {
        if (!enable)
            return D3D_OK;
        m_lights.resize(index + 1, LightSlot{DefaultLight(), false, false});
    }
    if (enable)
        m_lights[index].isSet = true;
    if (m_lights[index].isEnabled != (enable != FALSE)) {
        m_lights[index].isEnabled = enable != FALSE;
        m_dirty |= DIRTY_LIGHTS;
    }
    return D3D_OK;
}

HRESULT CGfxDevice::GetLightEnable(DWORD index, BOOL* enable) const {
    // An index past the table fails here even after LightEnable(index, FALSE) returned D3D_OK for
    // it.
    if (!enable || index >= m_lights.size())
        return D3DERR_INVALIDCALL;
    *enable = m_lights[index].isEnabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT CGfxDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport)
        return D3DERR_INVALIDCALL;
    // No comparison and no range check: every call marks the viewport dirty.
    m_viewport = *viewport;
    m_dirty |= DIRTY_VIEWPORT;
    return D3D_OK;
}

HRESULT CGfxDevice::GetViewport(D3DVIEWPORT9* viewport) const {
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = m_viewport;
    return D3D_OK;
}

// ---- Geometry --------------------------------------------------------------------------------

HRESULT CGfxDevice::SetFVF(DWORD fvf) {
    // No dirty bit is raised; WriteDeviceValues reads m_fvf whenever it runs.
    m_fvf = fvf;
    return D3D_OK;
}

HRESULT CGfxDevice::GetFVF(DWORD* fvf) const {
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = m_fvf;
    return D3D_OK;
}

HRESULT CGfxDevice::SetStreamSource(UINT stream, CGfxVertexBuffer* buffer, UINT offset, UINT stride) {
    // Only stream 0 exists. The offset and stride are stored unchecked; StreamHolds checks them
    // against the buffer's size.
    if (stream != 0)
        return D3DERR_INVALIDCALL;
    Assign(m_stream, buffer);
    m_streamOffset = offset;
    m_streamStride = stride;
    return D3D_OK;
}

// The returned buffer carries a new reference for the caller.
HRESULT CGfxDevice::GetStreamSource(UINT stream, CGfxVertexBuffer** buffer, UINT* offset, UINT* stride) const {
    if (stream != 0 || !buffer || !offset || !stride)
        return D3DERR_INVALIDCALL;
    *buffer = m_stream;
    if (m_stream)
        m_stream->AddRef();
    *offset = m_streamOffset;
    *stride = m_streamStride;
    return D3D_OK;
}

HRESULT CGfxDevice::SetIndices(CGfxIndexBuffer* buffer) {
    Assign(m_indices, buffer);
    return D3D_OK;
}

HRESULT CGfxDevice::GetIndices(CGfxIndexBuffer** buffer) const {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = m_indices;
    if (m_indices)
        m_indices->AddRef();
    return D3D_OK;
}

// ---- Resources -------------------------------------------------------------------------------

HRESULT CGfxDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, CGfxVertexBuffer** buffer,
                                       void* sharedHandle) {
    // Shared handles and the scratch pool are refused for buffers. The caller owns the reference
    // that is returned.
    if (!buffer || sharedHandle || length == 0 || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    *buffer = new CGfxVertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT CGfxDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      CGfxIndexBuffer** buffer, void* sharedHandle) {
    // Only 16-bit and 32-bit index formats are accepted; IndicesHold derives the index size from
    // this format.
    if (!buffer || sharedHandle || length == 0 || pool == D3DPOOL_SCRATCH ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *buffer = new CGfxIndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

namespace {

bool IsTextureFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: case D3DFMT_L8: case D3DFMT_A8: case D3DFMT_A8L8: case D3DFMT_DXT1:
    case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

bool IsRenderTargetFormat(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

}

HRESULT CGfxDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  CGfxTexture** texture, void* sharedHandle) {
    if (!texture || sharedHandle || width == 0 || height == 0 || width > 8192 || height > 8192 ||
        !IsTextureFormat(format))
        return D3DERR_INVALIDCALL;
    // Render-target textures must live in the default pool and use one of the five formats
    // IsRenderTargetFormat lists.
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !IsRenderTargetFormat(format)))
        return D3DERR_INVALIDCALL;
    *texture = new CGfxTexture(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT CGfxDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      CGfxCubeTexture** texture, void* sharedHandle) {
    if (!texture || sharedHandle || edge == 0 || edge > 8192 || !IsTextureFormat(format))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !IsRenderTargetFormat(format)))
        return D3DERR_INVALIDCALL;
    *texture = new CGfxCubeTexture(this, edge, levels, usage, format, pool);
    return D3D_OK;
}

// Render targets always go in the default pool and carry D3DUSAGE_RENDERTARGET, which
// SetRenderTarget requires. The lockable flag is ignored.
HRESULT CGfxDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       DWORD quality, BOOL, CGfxSurface** surface, void* sharedHandle) {
    if (!surface || sharedHandle || width == 0 || height == 0 || !IsRenderTargetFormat(format))
        return D3DERR_INVALIDCALL;
    *surface = new CGfxSurface(this, width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multiSample,
                               quality);
    return D3D_OK;
}

HRESULT CGfxDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL,
                                              CGfxSurface** surface, void* sharedHandle) {
    // Only the listed depth formats are accepted. The surface gets D3DUSAGE_DEPTHSTENCIL, which
    // SetDepthStencilSurface checks.
    if (!surface || sharedHandle || width == 0 || height == 0 ||
        (format != D3DFMT_D16 && format != D3DFMT_D24S8 && format != D3DFMT_D24X8 && format != D3DFMT_D32 &&
         format != D3DFMT_D16_LOCKABLE))
        return D3DERR_INVALIDCALL;
    *surface = new CGfxSurface(this, width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample,
                               quality);
    return D3D_OK;
}

HRESULT CGfxDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                CGfxSurface** surface, void* sharedHandle) {
    // Plain surfaces need a format GfxFormatBytesPerPixel knows and a system-memory or scratch
    // pool.
    if (!surface || sharedHandle || width == 0 || height == 0 || GfxFormatBytesPerPixel(format) == 0 ||
        (pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH))
        return D3DERR_INVALIDCALL;
    *surface = new CGfxSurface(this, width, height, format, 0, pool, D3DMULTISAMPLE_NONE, 0);
    return D3D_OK;
}

// ---- Render targets --------------------------------------------------------------------------

HRESULT CGfxDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, CGfxSurface** surface) {
    // Only back buffer 0 of swap chain 0 exists, and the buffer-type argument is ignored.
    if (!surface || swapChain != 0 || index != 0 || !m_backBuffer)
        return D3DERR_INVALIDCALL;
    *surface = m_backBuffer;
    m_backBuffer->AddRef();
    return D3D_OK;
}

HRESULT CGfxDevice::GetRenderTarget(DWORD index, CGfxSurface** surface) {
    if (!surface || index != 0)
        return D3DERR_INVALIDCALL;
    *surface = m_renderTarget;
    // With nothing bound, the caller gets null and D3DERR_NOTFOUND, and no reference is added.
    if (!m_renderTarget)
        return D3DERR_NOTFOUND;
    m_renderTarget->AddRef();
    return D3D_OK;
}

HRESULT CGfxDevice::GetDepthStencilSurface(CGfxSurface** surface) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = m_depthStencil;
    if (!m_depthStencil)
        return D3DERR_NOTFOUND;
    m_depthStencil->AddRef();
    return D3D_OK;
}

HRESULT CGfxDevice::SetRenderTarget(DWORD index, CGfxSurface* surface) {
    // A null surface is refused, so the render target can be replaced but never unbound.
    if (index != 0 || !surface || !(surface->GetUsage() & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    Assign(m_renderTarget, surface);
    // Binding a target resets the viewport to cover the whole surface, so a 512x256 target gets a
    // 512x256 viewport.
    m_viewport = {0, 0, surface->GetWidth(), surface->GetHeight(), 0.0f, 1.0f};
    m_dirty |= DIRTY_TARGETS | DIRTY_VIEWPORT;
    return D3D_OK;
}

HRESULT CGfxDevice::SetDepthStencilSurface(CGfxSurface* surface) {
    // Null is accepted here and unbinds the depth buffer.
    if (surface && !(surface->GetUsage() & D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    Assign(m_depthStencil, surface);
    m_dirty |= DIRTY_TARGETS;
    return D3D_OK;
}

// ---- Shader programs -------------------------------------------------------------------------

HRESULT CGfxDevice::CreateShaderProgram(const GfxShaderProgramDesc& desc, CGfxShaderProgram** program,
                                        std::string* errors) {
    if (!program)
        return D3DERR_INVALIDCALL;
    *program = nullptr;
    // Both stage sources must be present. The output was nulled first, so the caller sees null on
    // every failure.
    if (desc.vertexSource.empty() || desc.fragmentSource.empty()) {
        if (errors)
            *errors = "empty shader source";
        return D3DERR_INVALIDCALL;
    }
    *program = new CGfxShaderProgram(this, desc);
    return D3D_OK;
}

HRESULT CGfxDevice::SetShaderProgram(CGfxShaderProgram* program) {
    if (m_program != program) {
        Assign(m_program, program);
        // A new program gets a zeroed constant block of its uniformBlockSize, or an empty one for
        // null. Rebinding the current program keeps its constants.
        m_constants.assign(program ? program->GetDesc().uniformBlockSize : 0, 0);
        m_dirty |= DIRTY_PROGRAM | DIRTY_CONSTANTS;
    }
    return D3D_OK;
}

// Writes the values each program slot asks for into the constant block: world*view*projection, the
// viewport, or two flags. Only bytes that really change mark DIRTY_CONSTANTS.
void CGfxDevice::WriteDeviceValues() {
    if (!m_program)
        return;
    const GfxShaderProgramDesc& desc = m_program->GetDesc();
    for (const GfxShaderDeviceValue& slot : desc.deviceValues) {
        float values[16] = {};
        UINT rows = 1;
        if (slot.value == EGfxDeviceValue::WorldViewProjection) {
            D3DXMATRIX product;
            D3DXMatrixMultiply(&product, &m_world, &m_view);
            D3DXMatrixMultiply(&product, &product, &m_projection);
            // The product's 16 floats are copied row by row, and rows = 4 writes all of them.
            std::memcpy(values, product.m, sizeof values);
            rows = 4;
        } else if (slot.value == EGfxDeviceValue::Viewport) {
            values[0] = float(m_viewport.X);
            values[1] = float(m_viewport.Y);
            // Gives the reciprocal half-extent, or 0 for an empty side: an 800x600 viewport gives
            // 0.0025 and about 0.00333.
            values[2] = m_viewport.Width ? 2.0f / float(m_viewport.Width) : 0.0f;
            values[3] = m_viewport.Height ? 2.0f / float(m_viewport.Height) : 0.0f;
        } else {
            // The first flag is 1 when vertices are pre-transformed (XYZRHW), the second is 1 when
            // stage 0 has a texture.
            values[0] = (m_fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW ? 1.0f : 0.0f;
            values[1] = m_textures[0] ? 1.0f : 0.0f;
        }
        for (UINT r = 0; r < rows; ++r) {
            for (UINT c = 0; c < 4; ++c) {
                // Element (r, c) sits at offset + r*rowStride + c*columnStride. With offset 64,
                // rowStride 16 and columnStride 4, element (2, 3) lands at 108.
                const size_t at = size_t(slot.offset) + size_t(r) * slot.rowStride + size_t(c) * slot.columnStride;
                // An element ending past the block is skipped, not clipped. In a 100-byte block,
                // offset 96 is written and offset 100 is not.
                if (at + 4 > m_constants.size())
                    continue;
                if (std::memcmp(m_constants.data() + at, &values[r * 4 + c], 4) != 0) {
                    std::memcpy(m_constants.data() + at, &values[r * 4 + c], 4);
                    m_dirty |= DIRTY_CONSTANTS;
                }
            }
        }
    }
}

HRESULT CGfxDevice::SetShaderConstants(const void* data, UINT size) {
    // The upload needs a bound program and may not exceed its block. A null pointer is accepted
    // only together with size 0.
    if (!m_program || (size > 0 && !data) || size > m_program->GetDesc().uniformBlockSize)
        return D3DERR_INVALIDCALL;
    // Only the first size bytes are replaced. Later bytes, including values written by
    // WriteDeviceValues, keep their contents.
    if (size > 0 && std::memcmp(m_constants.data(), data, size) != 0) {
        std::memcpy(m_constants.data(), data, size);
        m_dirty |= DIRTY_CONSTANTS;
    }
    return D3D_OK;
}
