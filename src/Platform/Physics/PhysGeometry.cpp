/*
 * Setters of one collision shape that turn sizes and placement into usable values and then call
 * the owning body's ShapeChanged, so every accepted change reaches the body. A refused material
 * index changes nothing and does not call it. The bounds in body space come from the shape's half
 * sizes put through its placement matrix.
 */
#include "Platform/Physics/PhysGeometry.h"

#include <algorithm>
#include <cmath>

#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysMath.h"

namespace {

// NaN or infinity gives PHYS_MIN_SIZE; a finite size counts by its magnitude and is raised to at
// least PHYS_MIN_SIZE, so -2 gives 2 and 0 gives 0.001.
float UsableSize(float size) {
    return std::isfinite(size) ? std::max(std::fabs(size), CPhysGeometry::PHYS_MIN_SIZE)
                               : CPhysGeometry::PHYS_MIN_SIZE;
}

}

CPhysGeometry::CPhysGeometry(CPhysBody* body, int index) : m_body(body), m_index(index) {}

void CPhysGeometry::Changed() {
    m_body->ShapeChanged();
}

void CPhysGeometry::SetBoxSize(const D3DXVECTOR3& sizes) {
    m_kind = EPhysGeometryKind::BOX;
    m_boxSize = {UsableSize(sizes.x), UsableSize(sizes.y), UsableSize(sizes.z)};
    Changed();
}

void CPhysGeometry::SetCylinder(float diameter, float height) {
    m_kind = EPhysGeometryKind::CYLINDER;
    m_diameter = UsableSize(diameter);
    m_height = UsableSize(height);
    Changed();
}

void CPhysGeometry::SetTransform(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation) {
    m_position = PhysIsFinite(position) ? position : D3DXVECTOR3();
    if (!PhysNormalizeRotation(rotation, &m_rotation))
        m_rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    Changed();
}

D3DXMATRIX CPhysGeometry::GetTransform() const {
    return PhysMakeTransform(m_position, m_rotation);
}

bool CPhysGeometry::SetMaterialIndex(int index) {
    if (index < 0 || index >= PHYS_MATERIAL_COUNT)
        return false;
    m_material = index;
    Changed();
    return true;
}

void CPhysGeometry::GetLocalBounds(D3DXVECTOR3* min, D3DXVECTOR3* max) const {
    // A cylinder's axis is local Y, so its radius goes on x and z: diameter 2 and height 4 give
    // half sizes (1, 2, 1).
    const D3DXVECTOR3 half = m_kind == EPhysGeometryKind::BOX
                                 ? m_boxSize * 0.5f
                                 : D3DXVECTOR3(m_diameter * 0.5f, m_height * 0.5f, m_diameter * 0.5f);
    PhysTransformBox(-half, half, GetTransform(), min, max);
}
