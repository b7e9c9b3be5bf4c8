/*
 * Caches textures by specifier and texture blocks by content, both as raw pointers. The objects
 * erase their own entries through GetInstance when destroyed. The two video placeholders are the
 * only entries the manager keeps alive, through m_videoPlaceholders.
 */
#include "Render/PTextureManager.h"

#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"

CPTextureManager* g_textureManager = nullptr;

CPTextureManager::CPTextureManager() {
    g_textureManager = this;
    m_textures.reserve(100);
    // The CPRef array keeps the placeholders alive; the map only points at them.
    const char* keys[] = {"video", "video1"};
    for (int i = 0; i < 2; ++i) {
        m_videoPlaceholders[i] = new CPTexture();
        m_textures[keys[i]] = m_videoPlaceholders[i].Get();
    }
}

CPTextureManager::~CPTextureManager() {
    for (auto& placeholder : m_videoPlaceholders)
        placeholder = nullptr;
    m_textures.clear();
    m_blocks.clear();
    if (g_textureManager == this)
        g_textureManager = nullptr;
}

CPTextureManager* CPTextureManager::GetInstance() { return g_textureManager; }

CPRef<CPTexture> CPTextureManager::GetTexture(const std::string& specifier) {
    auto found = m_textures.find(specifier);
    if (found != m_textures.end())
        return found->second;

    CPRef<CPTexture> texture = new CPTexture();
    // Each failing specifier gets its own error texture, whose spec is "error.tga" rather than the
    // requested one. It is cached and returned even if error.tga does not load either.
    if (!texture->Load(specifier)) {
        texture = new CPTexture();
        texture->Load("error.tga");
    }
    m_textures[specifier] = texture.Get();
    return texture;
}

void CPTextureManager::RemoveTexture(CPTexture* texture) {
    m_textures.erase(texture->GetSpec());
    // After a failed load the requested specifier names the "error.tga" stand-in; no entry may
    // outlive the texture it names.
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second == texture)
            it = m_textures.erase(it);
        else
            ++it;
    }
}

CPRef<CPTextureBlock> CPTextureManager::GetTextureBlock(const std::vector<std::string>& specifiers) {
    std::vector<CPRef<CPTexture>> textures;
    textures.reserve(specifiers.size());
    // The textures are fetched first, so every specifier is loaded or cached before the blocks are
    // compared by pointer.
    for (const std::string& specifier : specifiers)
        textures.push_back(GetTexture(specifier));

    // A linear search by object identity; two lists of failing specifiers get separate blocks,
    // because each error texture is a distinct object.
    for (CPTextureBlock* block : m_blocks) {
        if (block->GetTextureCount() != static_cast<int>(textures.size()))
            continue;
        bool isSame = true;
        for (size_t i = 0; i < textures.size() && isSame; ++i)
            isSame = block->GetTexture(static_cast<int>(i)) == textures[i].Get();
        if (isSame)
            return block;
    }
    CPRef<CPTextureBlock> block = new CPTextureBlock(std::move(textures));
    m_blocks.push_back(block.Get());
    return block;
}

void CPTextureManager::RemoveBlock(CPTextureBlock* block) {
    // Only the first match is erased; GetTextureBlock adds each block to the list once.
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        if (*it == block) {
            m_blocks.erase(it);
            return;
        }
    }
}

// Unlike GetTexture, this never loads.
CPTexture* CPTextureManager::FindTexture(const std::string& specifier) const {
    auto found = m_textures.find(specifier);
    return found == m_textures.end() ? nullptr : found->second;
}
