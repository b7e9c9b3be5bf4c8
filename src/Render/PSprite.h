#pragma once
#include <string>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/GameObject/PRepresentation.h"
#include "Platform/Math/D3DXTypes.h"
#include "Render/PRenderable.h"

class CPGameObject;
class CPVertexModifier;

// The representation (kind 3) of a game object drawn as one textured quad facing the camera,
// centred on its object, optionally shown only inside a cone around a facing direction.
//
// Visibility, tested by each count and by the fill (the same answer within a frame): view
// angle 0 shows the sprite in its stored colour; below 0 shows it at the fixed brightness
// -angle when that is at least 0.1, and not at all above -0.1; above 0 shows it while the
// horizontal direction from the owner to the camera lies within that many radians of the
// facing direction (turned with the owner's root), dimming to 30 % at the edge. Without a
// current camera a sprite is not drawn.
class CPSprite : public CPRenderable, public CPRepresentation {
public:
    explicit CPSprite(float halfSize);
    // Deletes the modifiers.
    ~CPSprite() override;
    CPSprite(const CPSprite&) = delete;
    CPSprite& operator=(const CPSprite&) = delete;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPSprite"; }

    bool IsStatic() const override { return false; }
    void SetStatic(bool) override {}
    // 4 and 6 while visible, else 0.
    int GetVertexCount() const override { return IsVisibleNow() ? 4 : 0; }
    int GetIndexCount() const override { return IsVisibleNow() ? 6 : 0; }
    // Four corners of the quad facing the camera around the owner's world position, in the
    // sprite's colour, modifiers applied in place; indices (b, b+2, b+1), (b, b+3, b+2).
    void FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int unused) override;
    void FillIndices(uint16_t*, int, int*, int*) override {}
    CPRef<CPMaterial> GetMaterial() const override;
    void SetMaterial(const CPRef<CPMaterial>& material);

    // The object the sprite sits on; kept without a reference.
    void SetParent(const CPRef<CPGameObject>& owner) { m_owner = owner.Get(); }
    void SetOwner(CPGameObject* owner) override { m_owner = owner; }
    CPGameObject* GetOwner() const { return m_owner; }
    float GetHalfSize() const { return m_halfSize; }
    // Radians about the view axis.
    float GetRotation() const { return m_rotation; }
    void SetRotation(float radians) { m_rotation = radians; }
    // The facing direction (in the frame of the owner's root) and the view angle: 0 always
    // shown, above 0 the half angle in radians of the cone it shows in, below 0 a fixed
    // brightness.
    void SetDirection(const D3DXVECTOR3& direction, float viewAngle);
    const D3DXVECTOR3& GetDirection() const { return m_direction; }
    float GetViewAngle() const { return m_viewAngle; }
    // Takes ownership of the modifier.
    void AddModifier(CPVertexModifier* modifier);
    const std::vector<CPVertexModifier*>& GetModifiers() const { return m_modifiers; }
    bool AreModifiersEnabled() const { return m_areModifiersEnabled; }
    void SetModifiersEnabled(bool isEnabled) { m_areModifiersEnabled = isEnabled; }

    // As the representation (kind 3) of its owner: a copy is a new sprite of the same size,
    // material, rotation, direction, view angle and modifier clones; its colour and texture
    // rectangle start anew.
    int GetRepresentationKind() const override { return 3; }
    CPRef<CPObject> CopyForOwner(CPGameObject* owner) override;
    // A8R8G8B8; the visibility test rewrites it for view angles other than 0.
    D3DCOLOR GetColour() const { return m_colour; }
    void SetColour(D3DCOLOR colour) { m_colour = colour; }
    // Left u, top v, right u, bottom v.
    void SetTextureRect(float left, float top, float right, float bottom);

private:
    // Runs the visibility test: stores the colour and the result.
    bool IsVisibleNow() const;

    bool m_areModifiersEnabled = false;
    std::vector<CPVertexModifier*> m_modifiers;   // owned
    CPGameObject* m_owner = nullptr;
    CPRef<CPMaterial> m_material;
    float m_halfSize;
    float m_rotation = 0.0f;
    D3DXVECTOR3 m_direction;
    float m_viewAngle = 0.0f;
    mutable D3DCOLOR m_colour = 0xffffffff;
    float m_textureRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    mutable bool m_isTested = false;
    mutable bool m_isVisible = true;
};
