/*
 * Keeps each sky drawable's geometry in memory arrays and mirrors it into fixed-size managed
 * buffers, loads its texture and effects from files, and draws through the selected effect on
 * CPSkyBase::s_device. SetGeometry creates the buffers on first use and uploads. TransformVertices
 * only rewrites the in-memory upload array: nothing reaches the vertex buffer until Upload runs
 * again from SetGeometry. The free functions at the end pass the sky's ambient, fog and sun into
 * the renderer, the device and the level, and clear the depth buffer.
 */
#include "DynamicSky/VertexObject.h"

#include <algorithm>
#include <cstring>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "DynamicSky/SkyMath.h"
#include "Level/Race/PLevel.h"
#include "Platform/Gfx/GfxTextureLoader.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/PathResolver.h"
#include "Render/PDxError.h"
#include "Render/PRender.h"
#include "Render/PSkyBase.h"

namespace {

constexpr const char* SOURCE = "VertexObject";

// Box filtering with dithering for the generated mip levels.
constexpr DWORD MIP_FILTER = 0x80004;

// Nulls the slot after releasing it, so a second call (a later load, or the destructor after a
// failed load) releases nothing twice.
template <typename T>
void ReleaseSlot(T*& slot) {
    if (slot)
        slot->Release();
    slot = nullptr;
}

// Null when no renderer exists; CreateBuffers checks for it before creating anything.
IDirect3DDevice9* RendererDevice() {
    CPRender* render = CPRender::GetInstance();
    return render ? render->GetDevice() : nullptr;
}

// Reads the file a sky drawable names; false (logged) for a path that leaves the program's folder.
bool ReadSkyFile(const std::string& path, CPInputFile* file) {
    if (path.empty())
        return false;
    if (!IsContainedFileName(path)) {
        LogWarning("Sky", "%s: the path leaves the program's folder, not read", QuoteForLog(path).c_str());
        return false;
    }
    return SUCCEEDED(file->Load());
}

// Render states take a DWORD, so fog start and end are passed as their float bit patterns. A
// numeric cast would change them: 1.0f must arrive as 0x3F800000, not 1.
DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// 1 or more gives 255, 0 or less gives 0 (not a number too), otherwise value x 255 + 0.5 truncated.
float LightComponent(float value) {
    int byte = 0;
    if (value >= 1.0f)
        byte = 255;
    else if (value > 0.0f)
        byte = static_cast<int>(value * 255.0f + 0.5f);
    return static_cast<float>(byte) / 256.0f;
}

}  // namespace

VertexObject::VertexObject() = default;

VertexObject::~VertexObject() {
    ReleaseSlot(m_texture);
    ReleaseSlot(m_firstEffect);
    ReleaseSlot(m_secondEffect);
    ReleaseSlot(m_indexBuffer);
    ReleaseSlot(m_vertexBuffer);
}

void VertexObject::OnLostDevice() {
    if (m_firstEffect)
        m_firstEffect->OnLostDevice();
    if (m_secondEffect)
        m_secondEffect->OnLostDevice();
}

void VertexObject::OnResetDevice() {
    if (m_firstEffect)
        m_firstEffect->OnResetDevice();
    if (m_secondEffect)
        m_secondEffect->OnResetDevice();
}

// Returns at once when both buffers exist, so they are made only once. After an earlier partial
// failure, only the missing buffer is created.
bool VertexObject::CreateBuffers() {
    if (m_vertexBuffer && m_indexBuffer)
        return true;
    IDirect3DDevice9* device = RendererDevice();
    if (!device)
        return false;
    if (!m_vertexBuffer) {
        const HRESULT hr = device->CreateVertexBuffer(VERTEX_BUFFER_BYTES, D3DUSAGE_WRITEONLY, CPVertex::FVF,
                                                      D3DPOOL_MANAGED, &m_vertexBuffer, nullptr);
        if (FAILED(hr)) {
            // Nulled on failure so later checks, Upload among them, see no buffer.
            m_vertexBuffer = nullptr;
            LogDxError(SOURCE, __LINE__, hr);
            return false;
        }
    }
    if (!m_indexBuffer) {
        const HRESULT hr = device->CreateIndexBuffer(INDEX_BUFFER_BYTES, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                     D3DPOOL_MANAGED, &m_indexBuffer, nullptr);
        if (FAILED(hr)) {
            m_indexBuffer = nullptr;
            LogDxError(SOURCE, __LINE__, hr);
            return false;
        }
    }
    return true;
}

int VertexObject::SetGeometry(const std::vector<CPVertex>& vertices, const std::vector<std::uint16_t>& indices,
                              bool keepUpload) {
    // Checked before anything is touched, so a refused call changes neither the arrays nor the
    // buffers.
    if (vertices.size() > MAX_VERTICES || indices.size() > MAX_INDICES) {
        LogWarning("Sky", "geometry of %zu vertices and %zu indices exceeds the buffers (%u, %u): refused",
                   vertices.size(), indices.size(), MAX_VERTICES, MAX_INDICES);
        return -1;
    }
    // The result is not checked: if creation fails, the arrays are still replaced, and Upload
    // returns without writing.
    CreateBuffers();
    m_baseVertices = vertices;
    if (!keepUpload)
        m_uploadVertices = vertices;
    else if (m_uploadVertices.size() < vertices.size())
        m_uploadVertices.insert(m_uploadVertices.end(), vertices.begin() + m_uploadVertices.size(), vertices.end());
    m_indices = indices;
    Upload();
    return 0;
}

void VertexObject::Upload() {
    if (!m_vertexBuffer || !m_indexBuffer)
        return;
    // A lock of size 0 would take the whole buffer: with nothing to write, nothing is locked.
    const UINT vertexBytes = static_cast<UINT>(m_baseVertices.size() * sizeof(CPVertex));
    const UINT indexBytes = static_cast<UINT>(m_indices.size() * sizeof(std::uint16_t));
    void* vertexData = nullptr;
    void* indexData = nullptr;
    // The byte count comes from the base array but the copy reads the upload array. SetGeometry
    // keeps the upload array at least as long as the base array, so the copy stays inside it.
    const bool isVertexLocked = vertexBytes > 0 && SUCCEEDED(m_vertexBuffer->Lock(0, vertexBytes, &vertexData, 0));
    const bool isIndexLocked = indexBytes > 0 && SUCCEEDED(m_indexBuffer->Lock(0, indexBytes, &indexData, 0));
    if (isVertexLocked)
        std::memcpy(vertexData, m_uploadVertices.data(), vertexBytes);
    if (isIndexLocked) {
        std::memcpy(indexData, m_indices.data(), indexBytes);
        m_indexBuffer->Unlock();
    }
    if (isVertexLocked)
        m_vertexBuffer->Unlock();
}

int VertexObject::TransformVertices(const D3DXMATRIX& m) {
    // The shorter length bounds the pass. Strides of sizeof(CPVertex) transform each position in
    // place and leave the vertex's other fields as they were.
    const std::size_t count = std::min(m_baseVertices.size(), m_uploadVertices.size());
    if (count > 0)
        D3DXVec3TransformCoordArray(&m_uploadVertices[0].position, sizeof(CPVertex), &m_baseVertices[0].position,
                                    sizeof(CPVertex), &m, static_cast<UINT>(count));
    return 0;
}

HRESULT VertexObject::LoadTexture(const std::string& path) {
    CPInputFile file(path, false);
    // An unreadable file changes nothing: the held texture stays.
    if (!ReadSkyFile(path, &file))
        return E_FAIL;
    // The old texture is released only after the file has been read, so an unreadable file keeps
    // it.
    ReleaseSlot(m_texture);
    const HRESULT hr =
        D3DXCreateTextureFromFileInMemoryEx(RendererDevice(), file.GetData(), file.GetSize(), D3DX_DEFAULT, D3DX_DEFAULT,
                                            D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, MIP_FILTER, 0,
                                            nullptr, nullptr, &m_texture);
    if (FAILED(hr)) {
        m_texture = nullptr;
        LogDxError(SOURCE, __LINE__, hr);
    }
    return hr;
}

HRESULT VertexObject::LoadEffect(const std::string& path) { return LoadEffectInto(path, &m_firstEffect); }

HRESULT VertexObject::LoadSecondEffect(const std::string& path) { return LoadEffectInto(path, &m_secondEffect); }

HRESULT VertexObject::LoadEffectInto(const std::string& path, ID3DXEffect** slot) {
    ReleaseSlot(*slot);
    CPInputFile file(path, false);
    if (!ReadSkyFile(path, &file))
        return E_FAIL;
    std::string errors;
    const HRESULT hr =
        D3DXCreateEffect(RendererDevice(), file.GetData(), file.GetSize(), nullptr, nullptr, 0, nullptr, slot, &errors);
    if (FAILED(hr)) {
        *slot = nullptr;
        LogDxError(SOURCE, __LINE__, hr);
        // The effect compiler's messages are logged under the path, after the HRESULT.
        if (!errors.empty())
            GetLog()->Printf(0, "%s: %s\n", QuoteForLog(path).c_str(), errors.c_str());
        return hr;
    }
    D3DXHANDLE technique = nullptr;
    // When no valid technique is found, none is set here.
    if (SUCCEEDED((*slot)->FindNextValidTechnique(nullptr, &technique)) && technique)
        (*slot)->SetTechnique(technique);
    return hr;
}

HRESULT VertexObject::DrawPrimitives(IDirect3DDevice9* device) {
    // Example: 60000 indices draw 20000 triangles. A remainder of one or two indices is not drawn.
    return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(m_uploadVertices.size()), 0,
                                        static_cast<UINT>(m_indices.size() / 3));
}

HRESULT VertexObject::Draw() {
    IDirect3DDevice9* device = CPSkyBase::s_device;
    if (!device)
        return E_FAIL;
    device->SetFVF(CPVertex::FVF);
    device->SetIndices(m_indexBuffer);
    device->SetStreamSource(0, m_vertexBuffer, 0, sizeof(CPVertex));

    ID3DXEffect* effect = m_useSecondEffect ? m_secondEffect : m_firstEffect;
    if (!effect)
        return m_useSecondEffect ? E_FAIL : DrawPrimitives(device);

    effect->SetTexture("tex0", m_texture);
    UINT passes = 0;
    // Stays E_FAIL when Begin reports zero passes, since no draw then sets it.
    HRESULT result = E_FAIL;
    if (FAILED(effect->Begin(&passes, 0)))
        return E_FAIL;
    // Each pass's draw result overwrites the previous one, so only the last pass's result is
    // returned.
    for (UINT pass = 0; pass < passes; ++pass) {
        effect->BeginPass(pass);
        result = DrawPrimitives(device);
        effect->EndPass();
    }
    effect->End();
    return result;
}

void SetSkyAmbient(float r, float g, float b) {
    CPRender* render = CPRender::GetInstance();
    if (!render)
        return;
    // No alpha byte here, unlike the fog colour. 0.003921569 is 1/255, so a component of 255
    // becomes 1.0.
    const D3DCOLOR colour = (LowByte(r) << 16) | (LowByte(g) << 8) | LowByte(b);
    render->SetAmbient(colour, r * 0.003921569f, g * 0.003921569f, b * 0.003921569f);
}

void SetSkyFog(float r, float g, float b, float start, float end) {
    const D3DCOLOR colour = 0xff000000u | (LowByte(r) << 16) | (LowByte(g) << 8) | LowByte(b);
    // The renderer applies it again with its default states after a device reset.
    if (CPRender* render = CPRender::GetInstance())
        render->SetFogColour(colour);
    if (IDirect3DDevice9* device = CPSkyBase::s_device) {
        device->SetRenderState(D3DRS_FOGCOLOR, colour);
        device->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(end));
    }
}

void SetSkySunLight(const D3DXVECTOR3& direction, const D3DXCOLOR& colour) {
    if (CPLevel* level = CPLevel::GetInstance()) {
        D3DLIGHT9& light = level->GetLight();
        D3DXVECTOR3 normalised;
        D3DXVec3Normalize(&normalised, &direction);
        light.Direction = normalised;
        // Divided by 256, not 255: full white gives 255/256.
        const D3DCOLORVALUE value = {LightComponent(colour.r), LightComponent(colour.g), LightComponent(colour.b), 0.0f};
        light.Diffuse = value;
        light.Specular = value;
        level->QueueLight();
    }
    if (CPRender* render = CPRender::GetInstance())
        render->ApplyLights();
}

void ClearSkyDepth() {
    // Only D3DCLEAR_ZBUFFER is given, so colour and stencil are left untouched and the colour
    // argument is not used.
    if (IDirect3DDevice9* device = CPSkyBase::s_device)
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
}
