#pragma once
#include "Platform/Math/D3DXTypes.h"
#include "Platform/Physics/PhysTypes.h"

class CPhysBody;

// One collision shape of a body, placed in the body's space. Made by CPhysBody::AddGeometry
// (a unit box at the body's origin, material 0) and freed with its body. A change takes effect
// at the body's next step.
class CPhysGeometry {
public:
    CPhysGeometry(const CPhysGeometry&) = delete;
    CPhysGeometry& operator=(const CPhysGeometry&) = delete;

    // A box of full sizes along local x, y and z. A size that is not a positive finite number
    // becomes PHYS_MIN_SIZE (negative sizes count by their magnitude).
    void SetBoxSize(const D3DXVECTOR3& sizes);
    // A solid cylinder whose axis is local Y, centred on the geometry's origin; sizes as above.
    void SetCylinder(float diameter, float height);

    EPhysGeometryKind GetKind() const { return m_kind; }
    const D3DXVECTOR3& GetBoxSize() const { return m_boxSize; }
    float GetDiameter() const { return m_diameter; }
    float GetHeight() const { return m_height; }

    // Placement in body space. The rotation is normalised; a rotation of zero length or with a
    // component that is not finite becomes the identity, a position that is not finite the origin.
    void SetTransform(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation);
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    const D3DXQUATERNION& GetRotation() const { return m_rotation; }
    // The placement as a D3DX matrix (rotation rows, position in the fourth row).
    D3DXMATRIX GetTransform() const;

    // False (and no change) outside 0 .. PHYS_MATERIAL_COUNT - 1.
    bool SetMaterialIndex(int index);
    int GetMaterialIndex() const { return m_material; }

    CPhysBody* GetBody() const { return m_body; }
    // Position among the body's geometries.
    int GetIndex() const { return m_index; }

    // The axis-aligned box around the geometry in body space.
    void GetLocalBounds(D3DXVECTOR3* min, D3DXVECTOR3* max) const;

    static constexpr float PHYS_MIN_SIZE = 0.001f;

private:
    friend class CPhysBody;
    CPhysGeometry(CPhysBody* body, int index);
    void Changed();

    CPhysBody* m_body;
    int m_index;
    EPhysGeometryKind m_kind = EPhysGeometryKind::BOX;
    D3DXVECTOR3 m_boxSize = {1.0f, 1.0f, 1.0f};
    float m_diameter = 1.0f;
    float m_height = 1.0f;
    D3DXVECTOR3 m_position;
    D3DXQUATERNION m_rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    int m_material = 0;
};
