/*
 * Line-sensor setup and results. A new line must be finite and makes the body's bounds change, and
 * a detection is either stored whole or cleared to the empty result.
 */
#include "Platform/Physics/PhysSensor.h"

#include <cmath>

#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysMath.h"

bool CPhysSensor::SetLineSensor(const D3DXVECTOR3& position, const D3DXVECTOR3& lineVector) {
    if (!PhysIsFinite(position) || !PhysIsFinite(lineVector))
        return false;
    m_position = position;
    m_vector = lineVector;
    m_body->BoundsChanged();
    return true;
}

float CPhysSensor::GetLineLength() const {
    return std::sqrt(PhysDot(m_vector, m_vector));
}

D3DXVECTOR3 CPhysSensor::GetLineUnitVector() const {
    const float length = GetLineLength();
    return length > 0.0f ? m_vector / length : D3DXVECTOR3();
}

void CPhysSensor::SetDetection(float depth, const D3DXVECTOR3& point, const D3DXVECTOR3& normal, CPhysBody* body,
                               int material) {
    // The negated test also clears on NaN. A depth of 0 means nothing was hit, so it resets
    // everything: zero vectors, a null body and material 0.
    if (!(depth > 0.0f) || !std::isfinite(depth)) {
        ClearDetection();
        return;
    }
    m_depth = depth;
    m_point = point;
    m_normal = normal;
    m_hitBody = body;
    m_material = material;
}

void CPhysSensor::ClearDetection() {
    m_depth = 0.0f;
    m_point = D3DXVECTOR3();
    m_normal = D3DXVECTOR3();
    m_hitBody = nullptr;
    m_material = 0;
}
