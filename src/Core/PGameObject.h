#pragma once
#include <string>
#include <vector>

#include "Core/PAxisBox.h"
#include "Core/PObject.h"
#include "Core/PRef.h"
#include "Platform/Math/D3DXTypes.h"

// A named scene-graph node: children, a representation that the renderer draws or reads, flags
// and the transforms. This is the part of the game object that the render queue and the render
// objects read; hierarchy updates, activation, animations and scripts build on it.
class CPGameObject : public CPObject {
public:
    // What the representation is; the render queue draws kinds 0, 1 and 3, takes the light
    // record of kind 2 and ignores the rest.
    enum ERepresentation {
        REPRESENTATION_RENDER_OBJECT = 0,
        REPRESENTATION_ANIMATED_OBJECT = 1,
        REPRESENTATION_LIGHT = 2,
        REPRESENTATION_SPRITE = 3,
        REPRESENTATION_PARTICLE_SYSTEM = 4,
        REPRESENTATION_NONE = 5,
    };

    explicit CPGameObject(std::string name = std::string());
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPGameObject - " + m_name; }

    const std::string& GetName() const { return m_name; }

    int GetRepresentationKind() const { return m_representationKind; }
    // Null for kind 5.
    CPObject* GetRepresentation() const { return m_representation.Get(); }
    void SetRepresentation(int kind, const CPRef<CPObject>& representation);

    bool IsVisible() const { return m_isVisible; }
    void SetVisible(bool isVisible) { m_isVisible = isVisible; }
    // True at construction; cleared for objects that move.
    bool IsStatic() const { return m_isStatic; }
    void SetStatic(bool isStatic) { m_isStatic = isStatic; }

    const std::vector<CPRef<CPGameObject>>& GetChildren() const { return m_children; }
    void AddChild(const CPRef<CPGameObject>& child) { m_children.push_back(child); }
    // Objects linked to this one (level-of-detail and branch members); the first entry is the
    // object's own slot.
    const std::vector<CPRef<CPGameObject>>& GetLinks() const { return m_links; }
    void AddLink(const CPRef<CPGameObject>& link) { m_links.push_back(link); }

    const D3DXMATRIX& GetWorld() const { return m_world; }
    // Stores the world matrix and raises the world-changed flag.
    void SetWorld(const D3DXMATRIX& world);
    // Raised by a transform change, cleared by the first drawable that recomputes from it.
    bool IsWorldChanged() const { return m_isWorldChanged; }
    void SetWorldChanged(bool isChanged) { m_isWorldChanged = isChanged; }

    // The axis-aligned box of the object's collision geometry.
    CPAxisBox& GetCollisionBox() { return m_collisionBox; }
    const CPAxisBox& GetCollisionBox() const { return m_collisionBox; }

private:
    std::string m_name;
    std::vector<CPRef<CPGameObject>> m_children;
    std::vector<CPRef<CPGameObject>> m_links;
    CPRef<CPObject> m_representation;
    int m_representationKind = REPRESENTATION_NONE;
    bool m_isVisible = true;
    bool m_isStatic = true;
    bool m_isWorldChanged = true;
    D3DXMATRIX m_world;
    CPAxisBox m_collisionBox;
};
