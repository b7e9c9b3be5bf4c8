#pragma once
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Platform/Gfx/GfxEffect.h"
#include "Platform/Gfx/GfxEffectPool.h"
#include "Render/PDeviceObject.h"

class CPTextureBlock;

// One compiled effect (.fx) from Data\Effects, named by an effect specifier: a file name followed by
// optional comma-separated flags, of which only "shared" (exact case) counts: the effect is
// then made in the effect manager's pool and shares its `shared` parameters. Made only by
// CPEffectManager, which caches it by specifier without counting; the destructor removes the entry.
class CPEffect : public CPObject, public CPDeviceObject {
public:
    CPEffect() = default;
    ~CPEffect() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPEffect - " + m_spec; }

    // True when the effect was made: from the named file, or from "simple.fx" (outside the
    // pool) when the named file is missing. False when neither loads or the file does not
    // compile. Selects the first valid technique and takes the handles of "tex0", "tex1", ...
    // up to the first missing number.
    bool Load(const std::string& specifier);

    // Binds texture i of the block to handle i, for as many as both have.
    void SetTextures(const CPTextureBlock* block);

    void OnLostDevice() override;
    void OnResetDevice() override;

    // Null when no load succeeded: such an effect must not be begun or drawn.
    ID3DXEffect* GetEffect() const { return m_effect; }
    const std::string& GetSpec() const { return m_spec; }
    bool IsShared() const { return m_isShared; }
    // Made in the manager's pool (a shared effect that fell back to "simple.fx" is not).
    bool IsInPool() const { return m_isInPool; }
    const std::vector<D3DXHANDLE>& GetTextureHandles() const { return m_textureHandles; }

private:
    bool Create(const BYTE* data, DWORD size, ID3DXEffectPool* pool);

    std::vector<D3DXHANDLE> m_textureHandles;
    ID3DXEffect* m_effect = nullptr;
    std::string m_spec;
    bool m_isShared = false;
    bool m_isInPool = false;
};
