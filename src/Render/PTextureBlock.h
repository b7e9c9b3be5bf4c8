#pragma once
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"

class CPTexture;

// The ordered texture set of a material: texture i is bound to the effect parameter "tex" + i.
// Equal lists of texture objects share one block (CPTextureManager::GetTextureBlock), which
// keeps it in an uncounted list; the destructor leaves that list.
class CPTextureBlock : public CPObject {
public:
    explicit CPTextureBlock(std::vector<CPRef<CPTexture>> textures);
    ~CPTextureBlock() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPTextureBlock"; }

    int GetTextureCount() const { return static_cast<int>(m_textures.size()); }
    // Null when index is out of range.
    CPTexture* GetTexture(int index) const;

private:
    std::vector<CPRef<CPTexture>> m_textures;
};
