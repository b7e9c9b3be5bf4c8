#pragma once
#include <string>

#include "Core/Base/PObject.h"
#include "Core/GameObject/PRepresentation.h"
#include "Platform/Gfx/GfxTypes.h"

class CPGameObject;

// A light as the representation of a game object (kind 2): one Direct3D light record that
// follows its owner. The render queue copies the record into the frame's light queue.
class CPLight : public CPObject, public CPRepresentation {
public:
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPLight"; }

    // The record, its position first set to the owner's current world position (the
    // translation of its world matrix); as stored when there is no owner.
    const D3DLIGHT9& GetLight();
    // The record as stored.
    const D3DLIGHT9& GetRecord() const { return m_light; }
    void SetLight(const D3DLIGHT9& light) { m_light = light; }
    // The game object the light follows; not counted, may be null.
    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) override { m_owner = owner; }

    // As the representation (kind 2) of its owner: a copy is a new light with the record of
    // GetLight.
    int GetRepresentationKind() const override { return 2; }
    CPRef<CPObject> CopyForOwner(CPGameObject* owner) override;

private:
    D3DLIGHT9 m_light{};
    CPGameObject* m_owner = nullptr;
};
