#pragma once
#include <functional>
#include <set>

#include "Core/Base/PRef.h"
#include "Core/GameObject/PGameObject.h"

// Orders counted references by the address of the object they hold.
struct CPGameObjectRefLess {
    bool operator()(const CPRef<CPGameObject>& a, const CPRef<CPGameObject>& b) const {
        return std::less<CPGameObject*>()(a.Get(), b.Get());
    }
};

// The answer of the level's range queries: each object at most once, held while the caller
// keeps the set.
using CPGameObjectSet = std::set<CPRef<CPGameObject>, CPGameObjectRefLess>;
