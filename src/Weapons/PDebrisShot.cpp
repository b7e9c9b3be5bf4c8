/*
 * Shared steps of the debris pieces. A clone copies its base part through CopyDebrisFrom, and
 * Launch puts the piece into the physics world through Throw. Each Update asks HasEnded, which
 * takes the piece back out once m_elapsed has passed m_lifetime. Throw activates the piece and
 * adds it to the simulation, and HasEnded undoes both steps.
 */
#include "Weapons/PDebrisShot.h"

#include "Core/GameObject/PPhysicData.h"
#include "Platform/Physics/PhysBody.h"
#include "Vehicles/PPhysics.h"

namespace {

constexpr int ACTIVE_PRIORITY = 20;

}  // namespace

void CPDebrisShot::CopyDebrisFrom(CPDebrisShot& source) {
    CopyShotFrom(source);
    m_lifetime = source.m_lifetime;
    // Done after CopyShotFrom, on the clone's own physics data.
    if (const CPRef<CPPhysicData> physics = GetPhysicData())
        physics->SetParticle(true);
}

void CPDebrisShot::Throw(const D3DXVECTOR3& start, const D3DXVECTOR3& launchPoint, const D3DXVECTOR3& impulse,
                         int material) {
    SetPosition(start);
    UpdateTransforms();
    Activate(ACTIVE_PRIORITY);
    const CPRef<CPPhysicData> physics = GetPhysicData();
    if (physics) {
        physics->AddToPhysics(material);
        if (g_physics)
            g_physics->ActivateObject(CPRef<CPGameObject>(this));
    }
    // The impulse is applied only when a rigid body exists; without one, the piece is placed and
    // activated but is not pushed.
    if (physics && physics->GetRigidBody()) {
        // The draws in the order they are written: x, y, z.
        const float jx = -0.1f + 0.2f * Random();
        const float jy = -0.1f + 0.2f * Random();
        const float jz = -0.1f + 0.2f * Random();
        physics->GetRigidBody()->ApplyImpulse(impulse, launchPoint + D3DXVECTOR3(jx, jy, jz));
    }
}

bool CPDebrisShot::HasEnded() {
    // Written as "not greater", so a piece whose elapsed time equals its lifetime does not end
    // yet.
    if (!(m_elapsed > m_lifetime))
        return false;
    Deactivate();
    if (const CPRef<CPPhysicData> physics = GetPhysicData()) {
        physics->RemoveFromPhysics();
        if (g_physics)
            g_physics->DeactivateObject(CPRef<CPGameObject>(this));
    }
    return true;
}
