/*
 * Keeps the physics description of one game object: SetBoxBody sets the body shape, sizes and
 * mass, the Add...Geometry calls append collision records in call order, and CopyFrom duplicates
 * all of it. Every mass is divided by MassDivisor as it is stored, so readers always see the
 * divided value.
 */
#include "Vehicles/PPhysicData.h"

#include "Core/PSettings.h"

CPPhysicData::CPPhysicData(CPGameObject* owner) : m_owner(owner) {}

// With weight_div 4 a mass of 100 is stored as 25; with weight_div 0 or below the divisor is 1 and
// masses stay unchanged.
float CPPhysicData::MassDivisor() { return g_weightDiv < 1 ? 1.0f : static_cast<float>(g_weightDiv); }

void CPPhysicData::SetBoxBody(float a, float b, float c, float mass) {
    m_shape = SHAPE_BOX;
    // The first two arguments trade places: SetBoxBody(1, 2, 3, m) stores {2, 1, 3}.
    m_boxSizes[0] = b;
    m_boxSizes[1] = a;
    m_boxSizes[2] = c;
    m_mass = mass / MassDivisor();
}

void CPPhysicData::AddBoxGeometry(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation, float a, float b,
                                  float c, float mass) {
    SPGeometry geometry;
    geometry.kind = SHAPE_BOX;
    geometry.position = position;
    geometry.rotation = rotation;
    geometry.sizes[0] = a;
    geometry.sizes[1] = b;
    geometry.sizes[2] = c;
    geometry.mass = mass / MassDivisor();
    m_geometries.push_back(geometry);
}

void CPPhysicData::AddCylinderGeometry(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation, float diameter,
                                       float height, float mass) {
    SPGeometry geometry;
    geometry.kind = SHAPE_CYLINDER;
    geometry.position = position;
    geometry.rotation = rotation;
    // A cylinder fills the first and third slots with a fixed 5.0; its real size is the height in
    // the second slot and the diameter in the fourth.
    geometry.sizes[0] = 5.0f;
    geometry.sizes[1] = height;
    geometry.sizes[2] = 5.0f;
    geometry.sizes[3] = diameter;
    geometry.mass = mass / MassDivisor();
    m_geometries.push_back(geometry);
}

// Both setters ignore their argument.
void CPPhysicData::SetPosition(const D3DXVECTOR3&) {}

void CPPhysicData::SetRotation(const D3DXQUATERNION&) {}

void CPPhysicData::CopyFrom(const CPPhysicData& source) {
    m_shape = source.m_shape;
    for (int i = 0; i < 3; ++i)
        m_boxSizes[i] = source.m_boxSizes[i];
    m_cylinderDiameter = source.m_cylinderDiameter;
    m_mass = source.m_mass;
    // The owner is left as it was, so the copy stays tied to its own object.
    m_geometries = source.m_geometries;
}
