/*
 * Holds a material's textures by reference and leaves the texture manager's uncounted block list
 * when destroyed.
 */
#include "Render/PTextureBlock.h"

#include "Render/PTexture.h"
#include "Render/PTextureManager.h"

CPTextureBlock::CPTextureBlock(std::vector<CPRef<CPTexture>> textures) : m_textures(std::move(textures)) {}

CPTextureBlock::~CPTextureBlock() {
    m_textures.clear();
    if (CPTextureManager* manager = CPTextureManager::GetInstance())
        manager->RemoveBlock(this);
}

CPTexture* CPTextureBlock::GetTexture(int index) const {
    // Example: index 3 of a three-texture block gives null.
    if (index < 0 || index >= GetTextureCount())
        return nullptr;
    return m_textures[static_cast<size_t>(index)].Get();
}
