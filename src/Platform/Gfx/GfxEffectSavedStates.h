#pragma once
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Gfx/GfxTypes.h"

class CGfxBaseTexture;
class CGfxDevice;
class CGfxShaderProgram;
struct SFxStateInfo;

// The device states an effect's Begin saves and its End puts back. The states a technique's
// passes assign are noted first; Save then reads their values from the device (holding
// references on textures and the shader program), and Restore writes them back and forgets
// them, as Drop forgets them without writing (a lost device).
class CGfxEffectSavedStates {
public:
    CGfxEffectSavedStates() = default;
    ~CGfxEffectSavedStates() { Drop(); }
    CGfxEffectSavedStates(const CGfxEffectSavedStates&) = delete;
    CGfxEffectSavedStates& operator=(const CGfxEffectSavedStates&) = delete;

    // A state a pass assigns, at its [index] (a stage, light or transform number); kinds with
    // nothing to save (shaders, ignored states) are passed over.
    void Note(const SFxStateInfo& state, DWORD index);
    // A pass sets the shader program.
    void NoteProgram() { m_isProgramNoted = true; }

    // Reads the noted states from the device. Flags as CGfxEffect::Begin takes them:
    // D3DXFX_DONOTSAVESTATE saves nothing, D3DXFX_DONOTSAVESHADERSTATE leaves the program out
    // and D3DXFX_DONOTSAVESAMPLERSTATE the sampler states.
    void Save(CGfxDevice* device, DWORD flags);
    void Restore(CGfxDevice* device);
    void Drop();

private:
    // Noted.
    std::set<DWORD> m_renderIds;
    std::set<std::pair<DWORD, DWORD>> m_stageIds, m_samplerIds;   // (stage, state)
    std::set<DWORD> m_textureStages, m_transformIds, m_lightIndices, m_lightEnableIndices;
    bool m_isMaterialNoted = false;
    bool m_isFvfNoted = false;
    bool m_isProgramNoted = false;

    // Saved.
    std::vector<std::pair<DWORD, DWORD>> m_render;
    std::vector<std::tuple<DWORD, DWORD, DWORD>> m_stage;
    std::vector<std::tuple<DWORD, DWORD, DWORD>> m_sampler;
    std::vector<std::pair<DWORD, CGfxBaseTexture*>> m_textures;   // references held
    std::vector<std::pair<DWORD, D3DMATRIX>> m_transforms;
    std::vector<std::pair<DWORD, D3DLIGHT9>> m_lights;            // lights that had been set
    std::vector<std::pair<DWORD, BOOL>> m_lightEnables;
    bool m_hasMaterial = false;
    D3DMATERIAL9 m_material{};
    bool m_hasFvf = false;
    DWORD m_fvf = 0;
    bool m_hasProgram = false;
    CGfxShaderProgram* m_program = nullptr;   // reference held
};
