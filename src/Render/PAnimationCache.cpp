#include "Render/PAnimationCache.h"

#include "Render/PAnimation.h"

CPAnimationCache* g_animationCache = nullptr;

CPAnimationCache::CPAnimationCache() { g_animationCache = this; }

CPAnimationCache::~CPAnimationCache() { g_animationCache = nullptr; }

CPAnimationCache* CPAnimationCache::GetInstance() { return g_animationCache; }

CPAnimation* CPAnimationCache::Find(const std::string& name) const {
    auto found = m_animations.find(name);
    return found == m_animations.end() ? nullptr : found->second;
}

void CPAnimationCache::Register(const std::string& name, CPAnimation* animation) { m_animations[name] = animation; }

void CPAnimationCache::Unregister(const std::string& name, const CPAnimation* animation) {
    auto found = m_animations.find(name);
    if (found != m_animations.end() && found->second == animation)
        m_animations.erase(found);
}

CPRef<CPAnimation> CPAnimationCache::GetAnimation(const std::string& name, CPInputFile& file, D3DCOLOR vertexColour) {
    CPAnimation* existing = Find(name);
    // Counted from here on, so that a new animation whose data is refused goes to the collector
    // (and out of the cache) when this reference goes.
    CPRef<CPAnimation> animation = existing ? existing : new CPAnimation(name);
    if (!animation->Load(file, vertexColour))
        return nullptr;
    return animation;
}
