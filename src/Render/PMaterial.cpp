/*
 * Holds a material's effect, texture block and layer key. It queues the frame's geometry blocks
 * and registers with the renderer once, on the first non-empty block.
 */
#include "Render/PMaterial.h"

#include "Render/PEffect.h"
#include "Render/PIVBlock.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRender.h"
#include "Render/PTextureBlock.h"

CPMaterial::CPMaterial(const CPRef<CPEffect>& effect, const CPRef<CPTextureBlock>& textureBlock, int layerKey)
    : m_effect(effect), m_textureBlock(textureBlock), m_layerKey(layerKey) {}

CPMaterial::~CPMaterial() {
    // At shut-down the library is deleted before the last materials are collected.
    if (CPMaterialLibrary* library = CPMaterialLibrary::GetInstance())
        library->RemoveMaterial(this);
}

std::string CPMaterial::GetClassName() const {
    return "CPMaterial - " + (m_effect ? m_effect->GetSpec() : std::string());
}

void CPMaterial::AddRenderable(CPIVBlock* block) {
    if (!block->HasQueuedObjects() && block->GetVertexCount() == 0)
        return;
    m_renderables.push_back(block);
    if (!m_isRegistered) {
        // Without a renderer the block stays queued but the material stays unregistered, so a
        // later call tries again.
        CPRender* render = CPRender::GetInstance();
        if (!render)
            return;
        render->AddMaterial(this);
        m_isRegistered = true;
    }
}

void CPMaterial::ClearRenderables() { m_renderables.clear(); }
