/*
 * Setters that store a controller's force or torque, replacing any vector with a component that is
 * not finite by the zero vector.
 */
#include "Platform/Physics/PhysController.h"

#include "Platform/Physics/PhysMath.h"

void CPhysController::SetControllerForce(const D3DXVECTOR3& force) {
    m_force = PhysIsFinite(force) ? force : D3DXVECTOR3();
}

void CPhysController::SetControllerTorque(const D3DXVECTOR3& torque) {
    m_torque = PhysIsFinite(torque) ? torque : D3DXVECTOR3();
}
