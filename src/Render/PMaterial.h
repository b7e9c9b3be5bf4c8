#pragma once
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"

class CPEffect;
class CPIVBlock;
class CPTextureBlock;

// What a drawable names as its material: a render layer key, an effect and a texture block.
// Made only by CPMaterialLibrary, which hands out one material per (key, effect, block) and
// keeps it in an uncounted list; the destructor leaves that list.
class CPMaterial : public CPObject {
public:
    CPMaterial(const CPRef<CPEffect>& effect, const CPRef<CPTextureBlock>& textureBlock, int layerKey);
    ~CPMaterial() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override;

    // Queues a block of geometry for this frame (ignored when it holds nothing) and, the first
    // time, registers the material with the renderer's layer (CPRender::AddMaterial).
    void AddRenderable(CPIVBlock* block);
    // Forgets the frame's blocks; the registration stays.
    void ClearRenderables();

    CPEffect* GetEffect() const { return m_effect.Get(); }
    CPTextureBlock* GetTextureBlock() const { return m_textureBlock.Get(); }
    const std::vector<CPIVBlock*>& GetRenderables() const { return m_renderables; }
    int GetLayerKey() const { return m_layerKey; }
    bool IsRegistered() const { return m_isRegistered; }
    // The frame clears it when it drops the material from its layer.
    void SetRegistered(bool isRegistered) { m_isRegistered = isRegistered; }

private:
    // Released in reverse order: the texture block first, then the effect.
    CPRef<CPEffect> m_effect;
    CPRef<CPTextureBlock> m_textureBlock;
    std::vector<CPIVBlock*> m_renderables;   // not counted: the render block keeps them
    int m_layerKey;
    bool m_isRegistered = false;
};
