#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gfx/GfxEffectTypes.h"

class CGfxBaseTexture;

// One value of a parameter: numeric components (ints and bools as exact small numbers), a
// texture (one reference held) or a string. Shared parameters keep theirs in the pool.
struct SGfxEffectValue {
    SGfxEffectValue() = default;
    SGfxEffectValue(const SGfxEffectValue&) = delete;
    SGfxEffectValue& operator=(const SGfxEffectValue&) = delete;
    ~SGfxEffectValue();
    void SetTexture(CGfxBaseTexture* texture);   // adds a reference, releases the old one

    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    D3DXPARAMETER_CLASS paramClass = D3DXPC_SCALAR;
    UINT rows = 1;
    UINT columns = 1;
    UINT elements = 0;
    std::vector<float> components;   // rows x columns per element, row after row
    CGfxBaseTexture* texture = nullptr;
    std::string text;
};

// The pool through which effects share the parameters they declare `shared`: the first effect
// that declares one creates its value (with its initial value); later effects with a parameter
// of the same name and shape use that value, so setting it through any effect of the pool
// changes it for all of them.
class CGfxEffectPool {
public:
    CGfxEffectPool(const CGfxEffectPool&) = delete;
    CGfxEffectPool& operator=(const CGfxEffectPool&) = delete;

    UINT AddRef();
    UINT Release();

    // The pool's value for that name. Null when the pool has a value of that name of another
    // type or shape; *created tells whether the value is new (its initial value still unset).
    std::shared_ptr<SGfxEffectValue> Share(const std::string& name, const SGfxEffectValue& shape, bool* created);

private:
    friend HRESULT D3DXCreateEffectPool(CGfxEffectPool** pool);
    CGfxEffectPool() = default;
    ~CGfxEffectPool() = default;

    UINT m_refs = 1;
    std::map<std::string, std::shared_ptr<SGfxEffectValue>> m_values;
};

using ID3DXEffectPool = CGfxEffectPool;
using LPD3DXEFFECTPOOL = CGfxEffectPool*;

// A new pool with one reference in *pool.
HRESULT D3DXCreateEffectPool(CGfxEffectPool** pool);
