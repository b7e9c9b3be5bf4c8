/*
 * Stores masses already divided by MassDivisor, and reaches the simulation only through the static
 * body manager. AddToPhysics asks the manager for a body and BuildBody then fits it,
 * RemoveFromPhysics and the destructor hand it back, and the manager sets or clears the handles
 * through AttachBodies and ForgetBodies. The pose, step and build methods do nothing while the
 * matching handle is null.
 */
#include "Core/GameObject/PPhysicData.h"

#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysTypes.h"

CPBodyManager* CPPhysicData::s_bodyManager = nullptr;

CPPhysicData::CPPhysicData(CPGameObject* owner) : m_owner(owner) {}

CPPhysicData::~CPPhysicData() {
    // A body still in the simulation would keep naming this data's owner in the callbacks.
    if (HasBody() && s_bodyManager)
        s_bodyManager->OnDataDestroyed(this);
}

// Example: weight_div 4 turns a mass of 100 into 25; weight_div 0 or below gives a divisor of 1,
// so the mass is kept as given.
float CPPhysicData::MassDivisor() { return g_weightDiv < 1 ? 1.0f : static_cast<float>(g_weightDiv); }

void CPPhysicData::SetBoxBody(float a, float b, float c, float mass) {
    m_shape = SHAPE_BOX;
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
    geometry.sizes[0] = 5.0f;
    geometry.sizes[1] = height;
    geometry.sizes[2] = 5.0f;
    geometry.sizes[3] = diameter;
    geometry.mass = mass / MassDivisor();
    m_geometries.push_back(geometry);
}

void CPPhysicData::CopyFrom(const CPPhysicData& source) {
    m_shape = source.m_shape;
    for (int i = 0; i < 3; ++i)
        m_boxSizes[i] = source.m_boxSizes[i];
    m_cylinderDiameter = source.m_cylinderDiameter;
    m_mass = source.m_mass;
    m_geometries = source.m_geometries;
    // The simulation geometries belong to the source's body, so the copy starts with none. Flags,
    // owner and body handles are not copied and keep their values.
    for (SPGeometry& geometry : m_geometries)
        geometry.kitGeometry = nullptr;
}

void CPPhysicData::AddToPhysics(int material) {
    if (HasBody() || !s_bodyManager)
        return;
    // BuildBody runs right after, so it sees any rigid body the manager attached during AddObject;
    // with none it returns at once.
    s_bodyManager->AddObject(m_owner, 1, material);
    BuildBody();
}

int CPPhysicData::RemoveFromPhysics() {
    if (HasBody() && s_bodyManager)
        s_bodyManager->RemoveObject(this);   // no reference taken
    return 0;
}

void CPPhysicData::BuildBody() {
    if (!m_rigidBody)
        return;
    // Only a positive mass gets an inertia tensor; the mass itself is set either way, so a zero or
    // negative mass still reaches the body.
    if (m_mass > 0.0f) {
        // The box's sizes go in as (b, c, a): only the largest matters to the tensor.
        if (m_shape == SHAPE_CYLINDER)
            m_rigidBody->SetInertiaTensor(PhysCylinderInertia(m_cylinderDiameter, m_boxSizes[1], m_mass));
        else
            m_rigidBody->SetInertiaTensor(
                PhysBoxInertia(D3DXVECTOR3(m_boxSizes[0], m_boxSizes[2], m_boxSizes[1]), m_mass));
    }
    m_rigidBody->SetMass(m_mass);
    if (m_owner) {
        m_rigidBody->SetPosition(m_owner->GetPosition());
        m_rigidBody->SetRotation(m_owner->GetOrientation());
    }
    // Checking the handle keeps a repeated BuildBody from adding a second controller.
    if (m_hasController && !m_controller)
        m_controller = m_rigidBody->AddController(this, 1);
    m_rigidBody->UpdateBoundingInfo();
}

void CPPhysicData::SetPosition(const D3DXVECTOR3& position) {
    // The animated body takes priority, so with both bodies present the rigid one is not moved
    // here.
    if (m_animatedBody)
        m_animatedBody->SetPosition(position);
    else if (m_rigidBody)
        m_rigidBody->SetPosition(position);
}

void CPPhysicData::SetRotation(const D3DXQUATERNION& orientation) {
    if (m_animatedBody)
        m_animatedBody->SetRotation(orientation);
    else if (m_rigidBody)
        m_rigidBody->SetRotation(orientation);
}

void CPPhysicData::OnPhysicsStep(CPhysController* controller, float timeStep) {
    (void)controller, (void)timeStep;
    if (!m_isForced || !m_rigidBody)
        return;
    // Overwritten on every step while the flag is set, so the stored values replace whatever
    // motion the body had.
    m_rigidBody->SetAngularMomentum(m_storedAngularMomentum);
    m_rigidBody->SetVelocity(m_storedVelocity);
}

void CPPhysicData::AttachBodies(CPhysBody* rigidBody, CPhysBody* animatedBody) {
    m_rigidBody = rigidBody;
    m_animatedBody = animatedBody;
    // New bodies start without a terrain answer, so a count left from an earlier body is not taken
    // as a query.
    m_candidateCount = 0;
    m_isTerrainQueried = false;
}

void CPPhysicData::ForgetBodies() {
    // Only the handles are cleared; freeing the bodies is left to the manager.
    m_rigidBody = nullptr;
    m_animatedBody = nullptr;
    m_controller = nullptr;
    for (SPGeometry& geometry : m_geometries)
        geometry.kitGeometry = nullptr;
}
