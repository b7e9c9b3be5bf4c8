#pragma once
#include <string>
#include <vector>

#include "Core/PRef.h"
#include "Platform/Math/D3DXTypes.h"
#include "Render/PRenderable.h"

class CPGameObject;
class CPVertexModifier;

// The representation (kind 3) of a game object drawn as one textured quad facing the camera,
// centred on its object, optionally shown only inside a cone around a facing direction. It
// holds its settings; the visibility test and the quad come with the sprite drawing.
class CPSprite : public CPRenderable {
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
    int GetVertexCount() const override { return 0; }
    int GetIndexCount() const override { return 0; }
    void FillVertices(CPVertex*, uint16_t*, uint16_t, int) override {}
    void FillIndices(uint16_t*, int, int*, int*) override {}
    CPRef<CPMaterial> GetMaterial() const override;
    void SetMaterial(const CPRef<CPMaterial>& material);

    // The object the sprite sits on; kept without a reference.
    void SetParent(const CPRef<CPGameObject>& owner) { m_owner = owner.Get(); }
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

private:
    bool m_areModifiersEnabled = false;
    std::vector<CPVertexModifier*> m_modifiers;   // owned
    CPGameObject* m_owner = nullptr;
    CPRef<CPMaterial> m_material;
    float m_halfSize;
    float m_rotation = 0.0f;
    D3DXVECTOR3 m_direction;
    float m_viewAngle = 0.0f;
};
