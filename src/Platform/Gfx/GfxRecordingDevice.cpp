/*
 * Stands in for a graphics device by logging calls instead of drawing. Each override appends its
 * name and formatted argument text to m_calls, and most state calls then forward to CGfxDevice,
 * which keeps the bindings that RecordDraw later copies into a Draw snapshot. Clear, StretchRect
 * and GetRenderTargetData only check their arguments and do no pixel work. Construction and a
 * successful Reset both fill in missing present parameters, rebuild the implicit surfaces and
 * reset states, in that order. ClearRecord empties the log, the draws and the present count
 * without touching device state.
 */
#include "Platform/Gfx/GfxRecordingDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Takes the parameters by value and replaces only zero or unknown fields. For example, a zeroed
// back buffer description becomes 640x480 X8R8G8B8 with one buffer, while any nonzero value is
// kept as given.
D3DPRESENT_PARAMETERS Complete(D3DPRESENT_PARAMETERS params) {
    if (params.BackBufferWidth == 0)
        params.BackBufferWidth = 640;
    if (params.BackBufferHeight == 0)
        params.BackBufferHeight = 480;
    if (params.BackBufferFormat == D3DFMT_UNKNOWN)
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (params.BackBufferCount == 0)
        params.BackBufferCount = 1;
    return params;
}

}

// Parameters are completed first so the implicit surfaces get a real size and format. States are
// reset after the surfaces exist.
CGfxRecordingDevice::CGfxRecordingDevice(const D3DPRESENT_PARAMETERS& params) {
    m_params = Complete(params);
    CreateImplicitSurfaces();
    ResetStates();
}

CGfxRecordingDevice::~CGfxRecordingDevice() = default;

// Builds windowed parameters with no window handle. The caller receives the object made by new.
CGfxRecordingDevice* CGfxRecordingDevice::Create(UINT width, UINT height) {
    return new CGfxRecordingDevice(GfxWindowedPresentParameters(width, height, nullptr));
}

// Both surfaces share the back buffer's size and multisample settings. A depth surface is made
// only when EnableAutoDepthStencil is set. Each creation reference is released after
// SetImplicitSurfaces has been given the surface.
void CGfxRecordingDevice::CreateImplicitSurfaces() {
    CGfxSurface* back = new CGfxSurface(this, m_params.BackBufferWidth, m_params.BackBufferHeight,
                                        m_params.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                        m_params.MultiSampleType, m_params.MultiSampleQuality);
    CGfxSurface* depth = nullptr;
    if (m_params.EnableAutoDepthStencil)
        depth = new CGfxSurface(this, m_params.BackBufferWidth, m_params.BackBufferHeight,
                                m_params.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                m_params.MultiSampleType, m_params.MultiSampleQuality);
    SetImplicitSurfaces(back, depth);
    back->Release();
    if (depth)
        depth->Release();
}

// Argument text is formatted into a 256-byte buffer, so longer text is cut short by vsnprintf.
// Calls with nothing to log pass "%s" with an empty string so the format stays a literal.
void CGfxRecordingDevice::Record(const char* name, const char* format, ...) {
    char args[256];
    va_list list;
    va_start(list, format);
    std::vsnprintf(args, sizeof args, format, list);
    va_end(list);
    m_calls.push_back({name, args});
}

// Copies the matching entries in recording order. The result is empty when no call has that name.
std::vector<CGfxRecordingDevice::Call> CGfxRecordingDevice::FindCalls(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& call : m_calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

// Only the record is cleared. Bound state, surfaces and m_stats are left as they are.
void CGfxRecordingDevice::ClearRecord() {
    m_calls.clear();
    m_draws.clear();
    m_presents = 0;
}

HRESULT CGfxRecordingDevice::TestCooperativeLevel() {
    const HRESULT hr = CGfxDevice::TestCooperativeLevel();
    Record("TestCooperativeLevel", "%s", "");
    return hr;
}

// On success the caller's parameters are rewritten with the completed values. The old implicit
// surfaces are dropped before new ones are made. The log line shows "WxH -> hr", or 0x0 when
// params is null, and failed resets are logged too.
HRESULT CGfxRecordingDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    HRESULT hr = CGfxDevice::Reset(params);
    if (SUCCEEDED(hr)) {
        *params = Complete(*params);
        m_params = *params;
        SetImplicitSurfaces(nullptr, nullptr);
        CreateImplicitSurfaces();
        ResetStates();
        SetLost(false);
    }
    Record("Reset", "%ux%u -> 0x%08x", params ? params->BackBufferWidth : 0, params ? params->BackBufferHeight : 0,
           unsigned(hr));
    return hr;
}

// The call is logged and pass times are published even while the device is lost. A lost device
// returns D3DERR_DEVICELOST without counting the present.
HRESULT CGfxRecordingDevice::Present(const RECT*, const RECT*, HWND, const void*) {
    Record("Present", "%s", "");
    PublishPassTimes();
    if (IsLost())
        return D3DERR_DEVICELOST;
    ++m_presents;
    return D3D_OK;
}

HRESULT CGfxRecordingDevice::EvictManagedResources() {
    Record("EvictManagedResources", "%s", "");
    return D3D_OK;
}

HRESULT CGfxRecordingDevice::BeginScene() {
    Record("BeginScene", "%s", "");
    return CGfxDevice::BeginScene();
}

HRESULT CGfxRecordingDevice::EndScene() {
    Record("EndScene", "%s", "");
    return CGfxDevice::EndScene();
}

// The call is logged before validation, so refused calls appear in the record too. Rects are
// required whenever count is nonzero. A ZBUFFER clear fails when no depth stencil is bound.
HRESULT CGfxRecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                   DWORD stencil) {
    Record("Clear", "%u, 0x%x, 0x%08x, %g, %u", count, flags, color, double(z), stencil);
    if (count > 0 && !rects)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_ZBUFFER) && !m_depthStencil)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT CGfxRecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    Record("SetRenderState", "%u, %u", unsigned(state), value);
    return CGfxDevice::SetRenderState(state, value);
}

HRESULT CGfxRecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    Record("SetTextureStageState", "%u, %u, %u", stage, unsigned(type), value);
    return CGfxDevice::SetTextureStageState(stage, type, value);
}

HRESULT CGfxRecordingDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    Record("SetSamplerState", "%u, %u, %u", sampler, unsigned(type), value);
    return CGfxDevice::SetSamplerState(sampler, type, value);
}

HRESULT CGfxRecordingDevice::SetTexture(DWORD stage, CGfxBaseTexture* texture) {
    Record("SetTexture", "%u, %lld", stage, static_cast<long long>(reinterpret_cast<intptr_t>(texture)));
    return CGfxDevice::SetTexture(stage, texture);
}

HRESULT CGfxRecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    Record("SetTransform", "%u", unsigned(state));
    return CGfxDevice::SetTransform(state, matrix);
}

HRESULT CGfxRecordingDevice::SetMaterial(const D3DMATERIAL9* material) {
    Record("SetMaterial", "%s", "");
    return CGfxDevice::SetMaterial(material);
}

HRESULT CGfxRecordingDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    Record("SetLight", "%u", index);
    return CGfxDevice::SetLight(index, light);
}

HRESULT CGfxRecordingDevice::LightEnable(DWORD index, BOOL enable) {
    Record("LightEnable", "%u, %d", index, enable);
    return CGfxDevice::LightEnable(index, enable);
}

HRESULT CGfxRecordingDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    Record("SetViewport", "%s", "");
    return CGfxDevice::SetViewport(viewport);
}

HRESULT CGfxRecordingDevice::SetFVF(DWORD fvf) {
    Record("SetFVF", "0x%x", fvf);
    return CGfxDevice::SetFVF(fvf);
}

HRESULT CGfxRecordingDevice::SetStreamSource(UINT stream, CGfxVertexBuffer* buffer, UINT offset, UINT stride) {
    Record("SetStreamSource", "%u, %lld, %u, %u", stream, static_cast<long long>(reinterpret_cast<intptr_t>(buffer)),
           offset, stride);
    return CGfxDevice::SetStreamSource(stream, buffer, offset, stride);
}

HRESULT CGfxRecordingDevice::SetIndices(CGfxIndexBuffer* buffer) {
    Record("SetIndices", "%lld", static_cast<long long>(reinterpret_cast<intptr_t>(buffer)));
    return CGfxDevice::SetIndices(buffer);
}

// Snapshots everything a draw depends on: FVF, textures for all GFX_MAX_SAMPLERS stages, render
// target, program, constants, transforms and the whole render state table. The bound stream is
// used only when the draw carries neither a stream nor its own vertex bytes. WriteDeviceValues
// runs before m_constants is copied so the snapshot includes what it writes. Each draw adds one
// log entry, one Draw record and one to m_stats.drawCalls.
HRESULT CGfxRecordingDevice::RecordDraw(const char* call, D3DPRIMITIVETYPE type, UINT primitiveCount, Draw draw) {
    draw.call = call;
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    draw.fvf = m_fvf;
    if (draw.stream == nullptr && draw.vertices.empty()) {
        draw.stream = m_stream;
        draw.stride = m_streamStride;
    }
    for (DWORD i = 0; i < GFX_MAX_SAMPLERS; ++i)
        draw.textures[i] = m_textures[i];
    draw.renderTarget = m_renderTarget;
    draw.program = m_program;
    WriteDeviceValues();
    draw.constants = m_constants;
    draw.world = m_world;
    draw.view = m_view;
    draw.projection = m_projection;
    draw.renderStates.assign(std::begin(m_renderStates), std::end(m_renderStates));
    Record(call, "%u, %u", unsigned(type), primitiveCount);
    m_draws.push_back(std::move(draw));
    ++m_stats.drawCalls;
    return D3D_OK;
}

// The vertex count comes from the primitive type and count. It is checked against the bound stream
// from startVertex, and that start is kept as minIndex.
HRESULT CGfxRecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (!m_stream || !StreamHolds(startVertex, PrimitiveVertexCount(type, primitiveCount)))
        return D3DERR_INVALIDCALL;
    Draw draw;
    draw.minIndex = startVertex;
    draw.numVertices = PrimitiveVertexCount(type, primitiveCount);
    return RecordDraw("DrawPrimitive", type, primitiveCount, std::move(draw));
}

// Only the index range is checked against the bound index buffer. baseVertex, minIndex and
// numVertices are stored as given.
HRESULT CGfxRecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                                  UINT numVertices, UINT startIndex, UINT primitiveCount) {
    if (!m_stream || !m_indices || !IndicesHold(startIndex, PrimitiveVertexCount(type, primitiveCount)))
        return D3DERR_INVALIDCALL;
    Draw draw;
    draw.baseVertex = baseVertex;
    draw.minIndex = minIndex;
    draw.numVertices = numVertices;
    draw.startIndex = startIndex;
    draw.indices = m_indices;
    return RecordDraw("DrawIndexedPrimitive", type, primitiveCount, std::move(draw));
}

// Stream 0 is unbound through the recording override, so the log shows a SetStreamSource with
// zeros before the draw. The vertex bytes are copied so the Draw outlives the caller's memory. For
// example, 6 vertices of stride 24 copy 144 bytes.
HRESULT CGfxRecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                             UINT stride) {
    if (!vertices || stride == 0)
        return D3DERR_INVALIDCALL;
    SetStreamSource(0, nullptr, 0, 0);
    Draw draw;
    draw.stride = stride;
    draw.numVertices = PrimitiveVertexCount(type, primitiveCount);
    const BYTE* bytes = static_cast<const BYTE*>(vertices);
    draw.vertices.assign(bytes, bytes + size_t(draw.numVertices) * stride);
    return RecordDraw("DrawPrimitiveUP", type, primitiveCount, std::move(draw));
}

// Copies vertices 0 through minIndex + numVertices - 1 so every index in the declared range points
// inside the copy. For example, minIndex 4, numVertices 6 and stride 32 copy 320 bytes. The index
// data itself is not copied. Stream 0 and the indices are unbound and both unbindings are logged.
HRESULT CGfxRecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                                    UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                    const void* vertices, UINT stride) {
    if (!vertices || !indices || stride == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    Draw draw;
    draw.stride = stride;
    draw.minIndex = minIndex;
    draw.numVertices = numVertices;
    const BYTE* bytes = static_cast<const BYTE*>(vertices);
    draw.vertices.assign(bytes, bytes + size_t(minIndex + numVertices) * stride);
    return RecordDraw("DrawIndexedPrimitiveUP", type, primitiveCount, std::move(draw));
}

HRESULT CGfxRecordingDevice::SetRenderTarget(DWORD index, CGfxSurface* surface) {
    Record("SetRenderTarget", "%u, %lld", index, static_cast<long long>(reinterpret_cast<intptr_t>(surface)));
    return CGfxDevice::SetRenderTarget(index, surface);
}

HRESULT CGfxRecordingDevice::SetDepthStencilSurface(CGfxSurface* surface) {
    Record("SetDepthStencilSurface", "%lld", static_cast<long long>(reinterpret_cast<intptr_t>(surface)));
    return CGfxDevice::SetDepthStencilSurface(surface);
}

// The rectangles and filter have no effect beyond the log. The call refuses null surfaces, a
// surface copied onto itself, or a destination without RENDERTARGET usage. No pixels move.
HRESULT CGfxRecordingDevice::StretchRect(CGfxSurface* source, const RECT*, CGfxSurface* dest, const RECT*,
                                         D3DTEXTUREFILTERTYPE filter) {
    Record("StretchRect", "%lld, %lld, %u", static_cast<long long>(reinterpret_cast<intptr_t>(source)),
           static_cast<long long>(reinterpret_cast<intptr_t>(dest)), unsigned(filter));
    if (!source || !dest || source == dest || !(dest->GetUsage() & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Only checks that both surfaces exist and that the destination has memory. Its contents are left
// unchanged.
HRESULT CGfxRecordingDevice::GetRenderTargetData(CGfxSurface* renderTarget, CGfxSurface* dest) {
    Record("GetRenderTargetData", "%s", "");
    if (!renderTarget || !dest || dest->Memory().empty())
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The log holds only the uniform block size; creation itself is done by CGfxDevice.
HRESULT CGfxRecordingDevice::CreateShaderProgram(const GfxShaderProgramDesc& desc, CGfxShaderProgram** program,
                                                 std::string* errors) {
    Record("CreateShaderProgram", "%u", desc.uniformBlockSize);
    return CGfxDevice::CreateShaderProgram(desc, program, errors);
}

HRESULT CGfxRecordingDevice::SetShaderProgram(CGfxShaderProgram* program) {
    Record("SetShaderProgram", "%lld", static_cast<long long>(reinterpret_cast<intptr_t>(program)));
    return CGfxDevice::SetShaderProgram(program);
}

HRESULT CGfxRecordingDevice::SetShaderConstants(const void* data, UINT size) {
    Record("SetShaderConstants", "%u", size);
    return CGfxDevice::SetShaderConstants(data, size);
}

// Unlock notifications are only logged, with the range and flags. The buffer pointer is not
// recorded.
void CGfxRecordingDevice::OnBufferUnlocked(CGfxBuffer*, UINT offset, UINT size, DWORD flags) {
    Record("UnlockBuffer", "%u, %u, 0x%x", offset, size, flags);
}

// Logs which face and mip level of a texture was unlocked.
void CGfxRecordingDevice::OnTextureLevelUnlocked(CGfxBaseTexture*, UINT face, UINT level) {
    Record("UnlockTexture", "%u, %u", face, level);
}
