/*
 * Owns the texture and effect managers and a list of materials that holds no reference.
 * GetMaterial turns specifiers into effect and block objects through the managers. It reuses a
 * listed material when the key and both objects match, and otherwise lists a new one.
 */
#include "Render/PMaterialLibrary.h"

#include "Render/PEffect.h"
#include "Render/PEffectManager.h"
#include "Render/PMaterial.h"
#include "Render/PTextureBlock.h"
#include "Render/PTextureManager.h"

CPMaterialLibrary* g_materialLibrary = nullptr;

CPMaterialLibrary::CPMaterialLibrary() {
    g_materialLibrary = this;
    m_textureManager = std::make_unique<CPTextureManager>();
    m_effectManager = std::make_unique<CPEffectManager>();
}

CPMaterialLibrary::~CPMaterialLibrary() {
    m_textureManager.reset();
    m_effectManager.reset();
    // Clears the list without touching the materials; any destroyed afterwards finds GetInstance
    // null and skips RemoveMaterial.
    m_materials.clear();
    if (g_materialLibrary == this)
        g_materialLibrary = nullptr;
}

CPMaterialLibrary* CPMaterialLibrary::GetInstance() { return g_materialLibrary; }

CPRef<CPMaterial> CPMaterialLibrary::GetMaterial(int layerKey, const std::string& effectSpec,
                                                 const std::vector<std::string>& textureSpecs) {
    CPRef<CPEffect> effect = m_effectManager->GetEffect(effectSpec);
    CPRef<CPTextureBlock> block = m_textureManager->GetTextureBlock(textureSpecs);
    for (CPMaterial* material : m_materials) {
        if (material->GetLayerKey() == layerKey && material->GetEffect() == effect.Get() &&
            material->GetTextureBlock() == block.Get())
            return material;
    }
    // The list keeps only the raw pointer, so a material nobody holds is destroyed and removes
    // itself from the list.
    CPRef<CPMaterial> material = new CPMaterial(effect, block, layerKey);
    m_materials.push_back(material.Get());
    return material;
}

void CPMaterialLibrary::RemoveMaterial(CPMaterial* material) {
    for (auto it = m_materials.begin(); it != m_materials.end(); ++it) {
        if (*it == material) {
            m_materials.erase(it);
            return;
        }
    }
}

void CPMaterialLibrary::ClearAllRenderables() {
    for (CPMaterial* material : m_materials)
        material->ClearRenderables();
}
