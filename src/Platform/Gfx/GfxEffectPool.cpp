/*
 * Implements the pool's reference counting and its name-keyed sharing of parameter values, and
 * keeps one texture reference per value. Share returns the stored value when the name exists and
 * its shape matches, or stores a new zeroed value for the caller to fill.
 */
#include "Platform/Gfx/GfxEffectPool.h"

#include "Platform/Gfx/GfxResources.h"

SGfxEffectValue::~SGfxEffectValue() {
    if (texture) texture->Release();
}

void SGfxEffectValue::SetTexture(CGfxBaseTexture* newTexture) {
    // AddRef comes before Release so that setting the texture already held does not drop its last
    // reference.
    if (newTexture) newTexture->AddRef();
    if (texture) texture->Release();
    texture = newTexture;
}

UINT CGfxEffectPool::AddRef() { return ++m_refs; }

UINT CGfxEffectPool::Release() {
    // The count is copied first because the member is gone after delete.
    const UINT refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
}

std::shared_ptr<SGfxEffectValue> CGfxEffectPool::Share(const std::string& name, const SGfxEffectValue& shape,
                                                       bool* created) {
    auto found = m_values.find(name);
    if (found != m_values.end()) {
        const SGfxEffectValue& value = *found->second;
        *created = false;
        // paramClass is not compared: a float4 meeting a float3 of the same name gets null, but
        // two classes of equal shape share.
        if (value.type != shape.type || value.rows != shape.rows || value.columns != shape.columns ||
            value.elements != shape.elements) {
            return nullptr;
        }
        return found->second;
    }
    auto value = std::make_shared<SGfxEffectValue>();
    value->type = shape.type;
    value->paramClass = shape.paramClass;
    value->rows = shape.rows;
    value->columns = shape.columns;
    value->elements = shape.elements;
    // Zeroed to the shape's size; the caller, seeing *created true, writes the initial value.
    value->components.assign(shape.components.size(), 0.0f);
    m_values.emplace(name, value);
    *created = true;
    return value;
}

HRESULT D3DXCreateEffectPool(CGfxEffectPool** pool) {
    if (!pool) return E_INVALIDARG;
    *pool = new CGfxEffectPool();
    return S_OK;
}
