#pragma once
#include "Platform/Math/D3DXTypes.h"

class CPControllerCallback;
class CPhysBody;

// A controller of a rigid body: before each step whose number is a multiple of its period (a
// period of 0 or 1: every step) the simulator calls its callback, and in every step it applies
// the controller's force at the body's centre of mass and its torque, both in world space. Both
// start at zero and keep their values until set again. Made by CPhysBody::AddController and
// freed with its body.
class CPhysController {
public:
    CPhysController(const CPhysController&) = delete;
    CPhysController& operator=(const CPhysController&) = delete;

    CPhysBody* GetRigidBody() const { return m_body; }
    CPControllerCallback* GetCallback() const { return m_callback; }
    int GetPeriod() const { return m_period; }

    // A force or torque with a component that is not finite counts as zero.
    void SetControllerForce(const D3DXVECTOR3& force);
    void SetControllerTorque(const D3DXVECTOR3& torque);
    const D3DXVECTOR3& GetControllerForce() const { return m_force; }
    const D3DXVECTOR3& GetControllerTorque() const { return m_torque; }

private:
    friend class CPhysBody;
    CPhysController(CPhysBody* body, CPControllerCallback* callback, int period)
        : m_body(body), m_callback(callback), m_period(period) {}

    CPhysBody* m_body;
    CPControllerCallback* m_callback;
    int m_period;
    D3DXVECTOR3 m_force;
    D3DXVECTOR3 m_torque;
};
