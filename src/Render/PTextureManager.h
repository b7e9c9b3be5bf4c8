#pragma once
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Base/PRef.h"

class CPTexture;
class CPTextureBlock;

// The process-wide cache of textures by specifier and of texture blocks. Neither the table nor the
// block list holds a reference: each texture and block removes its own entry when destroyed,
// and one requested again after its collection is loaded anew. Created and deleted by the
// material library; the constructor stores it in g_textureManager, the destructor clears it.
//
// The keys "video" and "video1" always resolve, while the manager exists, to two empty
// placeholder textures that the video players fill.
class CPTextureManager {
public:
    CPTextureManager();
    virtual ~CPTextureManager();
    CPTextureManager(const CPTextureManager&) = delete;
    CPTextureManager& operator=(const CPTextureManager&) = delete;

    static CPTextureManager* GetInstance();

    // The texture of that specifier (exact, case-sensitive), loaded on first use. A specifier that does
    // not load gets an "error.tga" texture, cached under the requested specifier; never null.
    CPRef<CPTexture> GetTexture(const std::string& specifier);
    // Called by the texture's destructor: forgets the entry under the texture's own specifier, and
    // any other entry still naming that texture.
    void RemoveTexture(CPTexture* texture);
    // The block of the textures of those specifiers in that order; blocks are equal when they hold
    // the very same texture objects in the same order.
    CPRef<CPTextureBlock> GetTextureBlock(const std::vector<std::string>& specifiers);
    // Called by the block's destructor.
    void RemoveBlock(CPTextureBlock* block);

    // The cached texture of that specifier, or null; for the video players and diagnostics.
    CPTexture* FindTexture(const std::string& specifier) const;
    const std::list<CPTextureBlock*>& GetBlocks() const { return m_blocks; }

private:
    std::list<CPTextureBlock*> m_blocks;
    std::unordered_map<std::string, CPTexture*> m_textures;
    CPRef<CPTexture> m_videoPlaceholders[2];
};

extern CPTextureManager* g_textureManager;
