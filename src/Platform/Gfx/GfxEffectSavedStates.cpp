/*
 * Records which device states an effect's passes assign, reads their current values from the
 * device before the passes run, and writes those values back afterwards. Note and NoteProgram fill
 * sets of state ids. Save turns the sets into saved values, keeping only the reads the device
 * reports as succeeded. Restore replays the saved values, then Drop clears both the noted sets and
 * the saved values and releases the references Save took. Both Restore and Drop clear the noted
 * sets, so states must be noted again before each Save.
 */
#include "Platform/Gfx/GfxEffectSavedStates.h"

#include "Platform/Gfx/GfxDevice.h"
#include "Platform/Gfx/GfxEffectStates.h"
#include "Platform/Gfx/GfxEffectTypes.h"

// The sets remove duplicates, so a state assigned by several passes is saved once. Transforms are
// keyed by id plus index, so TextureTransform at index 2 is saved as D3DTS_TEXTURE0 + 2. Material
// and FVF are saved whole, so a flag is enough for them.
void CGfxEffectSavedStates::Note(const SFxStateInfo& state, DWORD index) {
    switch (state.kind) {
        case EFxStateKind::Render: m_renderIds.insert(state.id); break;
        case EFxStateKind::Stage: m_stageIds.emplace(index, state.id); break;
        case EFxStateKind::Sampler: m_samplerIds.emplace(index, state.id); break;
        case EFxStateKind::Texture: m_textureStages.insert(index); break;
        case EFxStateKind::Transform: m_transformIds.insert(state.id + index); break;
        case EFxStateKind::Light: m_lightIndices.insert(index); break;
        case EFxStateKind::LightEnable: m_lightEnableIndices.insert(index); break;
        case EFxStateKind::Material: m_isMaterialNoted = true; break;
        case EFxStateKind::Fvf: m_isFvfNoted = true; break;
        default: break;
    }
}

// Appends to the saved lists without clearing them, so Restore or Drop must come before the next
// Save. A state whose Get call fails is left out and is not written back.
void CGfxEffectSavedStates::Save(CGfxDevice* device, DWORD flags) {
    // Nothing is read, so Restore writes nothing back; the noted sets stay until Restore or Drop.
    if (flags & D3DXFX_DONOTSAVESTATE) return;
    for (DWORD id : m_renderIds) {
        DWORD value = 0;
        if (SUCCEEDED(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(id), &value))) m_render.emplace_back(id, value);
    }
    for (const auto& [index, id] : m_stageIds) {
        DWORD value = 0;
        if (SUCCEEDED(device->GetTextureStageState(index, static_cast<D3DTEXTURESTAGESTATETYPE>(id), &value))) {
            m_stage.emplace_back(index, id, value);
        }
    }
    if (!(flags & D3DXFX_DONOTSAVESAMPLERSTATE)) {
        for (const auto& [index, id] : m_samplerIds) {
            DWORD value = 0;
            if (SUCCEEDED(device->GetSamplerState(index, static_cast<D3DSAMPLERSTATETYPE>(id), &value))) {
                m_sampler.emplace_back(index, id, value);
            }
        }
    }
    // Each saved texture, null included, is written back by Restore; Drop releases the non-null
    // ones.
    for (DWORD index : m_textureStages) {
        CGfxBaseTexture* texture = nullptr;
        if (SUCCEEDED(device->GetTexture(index, &texture))) m_textures.emplace_back(index, texture);
    }
    for (DWORD id : m_transformIds) {
        D3DMATRIX matrix;
        if (SUCCEEDED(device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(id), &matrix))) {
            m_transforms.emplace_back(id, matrix);
        }
    }
    for (DWORD index : m_lightIndices) {
        D3DLIGHT9 light{};
        if (SUCCEEDED(device->GetLight(index, &light))) m_lights.emplace_back(index, light);
    }
    for (DWORD index : m_lightEnableIndices) {
        BOOL enable = FALSE;   // a light beyond those the device knows is off
        device->GetLightEnable(index, &enable);
        m_lightEnables.emplace_back(index, enable);
    }
    m_hasMaterial = m_isMaterialNoted && SUCCEEDED(device->GetMaterial(&m_material));
    m_hasFvf = m_isFvfNoted && SUCCEEDED(device->GetFVF(&m_fvf));
    // Set even when the device has no program, so Restore then puts a null program back.
    m_hasProgram = m_isProgramNoted && !(flags & D3DXFX_DONOTSAVESHADERSTATE);
    if (m_hasProgram) {
        // This AddRef is balanced by the Release in Drop.
        m_program = device->GetShaderProgram();
        if (m_program) m_program->AddRef();
    }
}

void CGfxEffectSavedStates::Restore(CGfxDevice* device) {
    for (const auto& [id, value] : m_render) device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(id), value);
    for (const auto& [index, id, value] : m_stage) {
        device->SetTextureStageState(index, static_cast<D3DTEXTURESTAGESTATETYPE>(id), value);
    }
    for (const auto& [index, id, value] : m_sampler) {
        device->SetSamplerState(index, static_cast<D3DSAMPLERSTATETYPE>(id), value);
    }
    for (const auto& [index, texture] : m_textures) device->SetTexture(index, texture);
    for (const auto& [id, matrix] : m_transforms) device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(id), &matrix);
    for (const auto& [index, light] : m_lights) device->SetLight(index, &light);
    for (const auto& [index, enable] : m_lightEnables) device->LightEnable(index, enable);
    if (m_hasMaterial) device->SetMaterial(&m_material);
    if (m_hasFvf) device->SetFVF(m_fvf);
    if (m_hasProgram) device->SetShaderProgram(m_program);
    // References are released only after the values are back on the device.
    Drop();
}

// Runs from the destructor and after Restore. m_program is nulled and the texture list cleared, so
// a second call releases nothing again.
void CGfxEffectSavedStates::Drop() {
    for (auto& [index, texture] : m_textures) {
        if (texture) texture->Release();
    }
    if (m_program) m_program->Release();
    m_renderIds.clear();
    m_stageIds.clear();
    m_samplerIds.clear();
    m_textureStages.clear();
    m_transformIds.clear();
    m_lightIndices.clear();
    m_lightEnableIndices.clear();
    m_isMaterialNoted = m_isFvfNoted = m_isProgramNoted = false;
    m_render.clear();
    m_stage.clear();
    m_sampler.clear();
    m_textures.clear();
    m_transforms.clear();
    m_lights.clear();
    m_lightEnables.clear();
    m_hasMaterial = m_hasFvf = m_hasProgram = false;
    m_program = nullptr;
}
