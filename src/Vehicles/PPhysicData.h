#pragma once
#include <string>
#include <vector>

#include "Core/PObject.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;

// The physics description of one game object, held in its physics data: a body shape with
// sizes and mass, and the collision geometries of the body in order of adding. The geometry
// readers of the mesh files fill it; a copy of the object gets a copy of it. Masses are divided
// by the setting weight_div as they are stored.
//
// The simulation body itself is built later from this description, when the object is brought
// into the physics; until then SetPosition and SetRotation have nothing to move.
class CPPhysicData : public CPObject {
public:
    enum EShape { SHAPE_BOX = 0, SHAPE_CYLINDER = 1 };

    // One collision shape of the body, in body space.
    struct SPGeometry {
        int kind = SHAPE_BOX;
        D3DXVECTOR3 position;
        D3DXQUATERNION rotation;
        // A box: its three sizes and 0. A cylinder: 5.0, its height, 5.0, its diameter.
        float sizes[4] = {};
        float mass = 0.0f;
    };

    // owner: the game object, not counted.
    explicit CPPhysicData(CPGameObject* owner);
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPPhysicData"; }

    // A box body of sizes a, b and c (kept in the order b, a, c) and the mass.
    void SetBoxBody(float a, float b, float c, float mass);
    void AddBoxGeometry(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation, float a, float b, float c,
                        float mass);
    void AddCylinderGeometry(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation, float diameter,
                             float height, float mass);
    // Move or turn the body; nothing while the object has none.
    void SetPosition(const D3DXVECTOR3& position);
    void SetRotation(const D3DXQUATERNION& orientation);
    // Takes the source's body description and geometries; no body comes with them.
    void CopyFrom(const CPPhysicData& source);

    CPGameObject* GetOwner() const { return m_owner; }
    int GetShape() const { return m_shape; }
    // In stored order: b, a, c of SetBoxBody.
    const float* GetBoxSizes() const { return m_boxSizes; }
    float GetCylinderDiameter() const { return m_cylinderDiameter; }
    // Already divided by weight_div.
    float GetMass() const { return m_mass; }
    const std::vector<SPGeometry>& GetGeometries() const { return m_geometries; }
    bool HasBody() const { return false; }

    // The divisor of every mass: weight_div, or 1 while the setting is below 1 (the settings
    // file may leave it 0, which would make every mass infinite).
    static float MassDivisor();

private:
    std::vector<SPGeometry> m_geometries;
    CPGameObject* m_owner;
    int m_shape = SHAPE_BOX;
    float m_boxSizes[3] = {};
    float m_cylinderDiameter = 0.0f;
    float m_mass = 0.0f;
};
