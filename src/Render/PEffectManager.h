#pragma once
#include <string>
#include <unordered_map>

#include "Core/Base/PRef.h"
#include "Platform/Gfx/GfxEffect.h"
#include "Platform/Gfx/GfxEffectPool.h"

class CPEffect;

// The process-wide cache of effects by specifier, the effect pool of the "shared" effects, and the
// shared effect through which the frame sets the five per-frame parameters once for the whole
// pool. The table holds no reference: each effect removes its own entry when destroyed, and one
// requested again after its collection is loaded anew. Created and deleted by the material
// library; the constructor stores it in g_effectManager, the destructor clears it.
class CPEffectManager {
public:
    // The per-frame parameters shared by every effect of the pool.
    enum class ESharedParam { VIEW_INVERSE, LIGHT, LIGHT_COLOUR, AMBIENT, CAMERA_POSITION, COUNT };

    CPEffectManager();
    virtual ~CPEffectManager();
    CPEffectManager(const CPEffectManager&) = delete;
    CPEffectManager& operator=(const CPEffectManager&) = delete;

    static CPEffectManager* GetInstance();

    // The effect of that specifier (exact, case-sensitive), loaded on first use. A specifier that does
    // not load gets an "error.fx" effect, cached under the requested specifier; never null, but its
    // D3DX effect may be null when even "error.fx" fails.
    CPRef<CPEffect> GetEffect(const std::string& specifier);
    // Called by the effect's destructor: forgets the entry under the effect's own specifier, and any
    // other entry still naming that effect; when it supplied the shared parameters, another
    // live shared effect takes its place.
    void RemoveEffect(CPEffect* effect);
    // Called by CPEffect::Load for an effect loaded with "shared": the first one supplies the
    // shared parameters while it lives.
    void OfferSharedEffect(CPEffect* effect);

    ID3DXEffectPool* GetPool() const { return m_pool; }
    // The D3DX effect on which the frame sets the shared parameters; null when none is live.
    ID3DXEffect* GetSharedEffect() const;
    // The handle in the shared effect; null when there is none or it lacks the parameter.
    D3DXHANDLE GetSharedHandle(ESharedParam param) const;
    CPEffect* FindEffect(const std::string& specifier) const;

private:
    void TakeSharedHandles();

    std::unordered_map<std::string, CPEffect*> m_effects;
    ID3DXEffectPool* m_pool = nullptr;
    CPEffect* m_sharedEffect = nullptr;   // not counted; cleared by its destructor
    D3DXHANDLE m_sharedHandles[static_cast<int>(ESharedParam::COUNT)] = {};
};

extern CPEffectManager* g_effectManager;
