#pragma once
#include <string>
#include <unordered_map>

#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"

class CPAnimation;
class CPInputFile;

// The process-wide registry of vertex animations by name, so that every animated object made
// from the same geometry shares one animation. The pointers are uncounted: an animation enters
// itself when it is made and leaves when the collector deletes it, after which the next request
// for its name makes a new one. Created at start-up, deleted at shut-down; main thread only.
class CPAnimationCache {
public:
    // Stores itself in g_animationCache.
    CPAnimationCache();
    // Forgets its entries without touching the animations; clears g_animationCache.
    virtual ~CPAnimationCache();
    static CPAnimationCache* GetInstance();

    // The animation of that name (exact text), made when the name has none, and in every case
    // (re)loaded from the block at the file's read position, so a second request reads the data
    // again into the one shared animation. Empty when the block is malformed: the shared
    // animation then keeps what it had, and a new one is not kept.
    CPRef<CPAnimation> GetAnimation(const std::string& name, CPInputFile& file, D3DCOLOR vertexColour);
    // The animation registered under the name, uncounted; null when there is none.
    CPAnimation* Find(const std::string& name) const;

    // Called by the animations themselves.
    void Register(const std::string& name, CPAnimation* animation);
    // Erases the entry only when it still points to that animation.
    void Unregister(const std::string& name, const CPAnimation* animation);

private:
    std::unordered_map<std::string, CPAnimation*> m_animations{100};
};

extern CPAnimationCache* g_animationCache;
