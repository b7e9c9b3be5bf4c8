/*
 * Keeps the process-wide effect cache and the one shared effect through which the per-frame
 * parameters reach the whole pool. GetEffect loads and caches an effect on its first request.
 * Effects call OfferSharedEffect from Load and RemoveEffect from their destructors, and both
 * refresh the five cached handles through TakeSharedHandles. The table stores raw pointers, so it
 * stays valid only because each effect removes itself before it dies.
 */
#include "Render/PEffectManager.h"

#include "Core/Base/PLog.h"
#include "Render/PEffect.h"

CPEffectManager* g_effectManager = nullptr;

namespace {

// Indexed by ESharedParam: the order must match the enum, or GetSharedHandle returns another
// parameter's handle.
const char* const SHARED_NAMES[] = {"g_mViewInv", "g_vLight", "g_vLightColor", "g_vAmbient", "g_vCameraPos"};

}  // namespace

CPEffectManager::CPEffectManager() {
    g_effectManager = this;
    m_effects.reserve(100);
    // Without a pool, "shared" effects are compiled with a null pool, so IsInPool is false for all
    // of them.
    if (FAILED(D3DXCreateEffectPool(&m_pool))) {
        m_pool = nullptr;
        GetLog()->Printf(0, "CPEffectManager: no effect pool\n");
    }
}

CPEffectManager::~CPEffectManager() {
    if (m_pool)
        m_pool->Release();
    m_pool = nullptr;
    m_effects.clear();
    m_sharedEffect = nullptr;
    if (g_effectManager == this)
        g_effectManager = nullptr;
}

CPEffectManager* CPEffectManager::GetInstance() { return g_effectManager; }

CPRef<CPEffect> CPEffectManager::GetEffect(const std::string& specifier) {
    auto found = m_effects.find(specifier);
    if (found != m_effects.end())
        return found->second;

    CPRef<CPEffect> effect = new CPEffect();
    if (!effect->Load(specifier)) {
        effect = new CPEffect();
        effect->Load("error.fx");
    }
    m_effects[specifier] = effect.Get();
    return effect;
}

void CPEffectManager::RemoveEffect(CPEffect* effect) {
    m_effects.erase(effect->GetSpec());
    // After a failed load the requested specifier names the "error.fx" stand-in; no entry may
    // outlive the effect it names.
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        if (it->second == effect)
            it = m_effects.erase(it);
        else
            ++it;
    }
    if (effect != m_sharedEffect)
        return;
    // The frame sets the shared parameters through this effect every frame: hand the role to
    // another live shared effect, preferring one made in the pool, or to none.
    m_sharedEffect = nullptr;
    for (auto& entry : m_effects) {
        CPEffect* candidate = entry.second;
        if (!candidate->IsShared() || !candidate->GetEffect() || candidate->IsPending())
            continue;
        // A pooled candidate replaces a non-pooled one, but never the reverse, so a fallen-back
        // effect is chosen only when no pooled one is live.
        if (!m_sharedEffect || (candidate->IsInPool() && !m_sharedEffect->IsInPool()))
            m_sharedEffect = candidate;
    }
    TakeSharedHandles();
}

void CPEffectManager::OfferSharedEffect(CPEffect* effect) {
    // The first live offer wins; later offers are ignored until RemoveEffect clears the role.
    if (m_sharedEffect || !effect->GetEffect())
        return;
    m_sharedEffect = effect;
    TakeSharedHandles();
}

void CPEffectManager::TakeSharedHandles() {
    ID3DXEffect* shared = GetSharedEffect();
    for (int i = 0; i < static_cast<int>(ESharedParam::COUNT); ++i)
        m_sharedHandles[i] = shared ? shared->GetParameterByName(nullptr, SHARED_NAMES[i]) : nullptr;
}

ID3DXEffect* CPEffectManager::GetSharedEffect() const {
    return m_sharedEffect ? m_sharedEffect->GetEffect() : nullptr;
}

D3DXHANDLE CPEffectManager::GetSharedHandle(ESharedParam param) const {
    return m_sharedHandles[static_cast<int>(param)];
}

CPEffect* CPEffectManager::FindEffect(const std::string& specifier) const {
    auto found = m_effects.find(specifier);
    return found == m_effects.end() ? nullptr : found->second;
}
