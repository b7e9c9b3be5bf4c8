#pragma once
#include <string>

#include "Core/PObject.h"
#include "Platform/Gfx/GfxTypes.h"

class CPGameObject;

// A light as the representation of a game object: the render queue copies its record into the
// frame's light queue.
class CPLight : public CPObject {
public:
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPLight"; }

    const D3DLIGHT9& GetLight() const { return m_light; }
    void SetLight(const D3DLIGHT9& light) { m_light = light; }
    // The game object the light follows; not counted, may be null.
    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) { m_owner = owner; }

private:
    D3DLIGHT9 m_light{};
    CPGameObject* m_owner = nullptr;
};
