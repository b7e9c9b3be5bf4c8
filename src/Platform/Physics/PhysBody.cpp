/*
 * Keeps a body's state on the game side, along with the geometries, sensors and controllers it
 * owns, and records each change so that the simulator's back end can pick it up before the next
 * step. Each Add function first asks the simulator for room, so a full simulator gives null and
 * nothing is added, and the Remove functions lower the simulator's counts again. Setters refuse
 * non-finite input and raise change flags or the shape version, which the back end compares
 * against what it last built. StoreSimulatedState writes step results without raising them. The
 * body-space box is cached and rebuilt only when m_boundsDirty is set.
 */
#include "Platform/Physics/PhysBody.h"

#include <cmath>

#include "Platform/Physics/PhysMath.h"
#include "Platform/Physics/PhysSimulator.h"

namespace {

// 1 / value, or 0 when value is not a positive finite number with a finite inverse.
float SafeInverse(float value) {
    // The negated comparison also sends NaN to 0, since every comparison with NaN is false.
    if (!(value > 0.0f) || !std::isfinite(value))
        return 0.0f;
    const float inverse = 1.0f / value;
    // A tiny positive value such as 1e-40 passes the first test, but its inverse overflows to
    // infinity, so 0 is returned here too.
    return std::isfinite(inverse) ? inverse : 0.0f;
}

void GrowBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max, bool* empty, D3DXVECTOR3* boxMin, D3DXVECTOR3* boxMax) {
    // The first box replaces the zero-initialised one instead of being merged with it, so parts
    // that all lie away from the body's origin do not get a box stretched back to the origin.
    if (*empty) {
        *boxMin = min;
        *boxMax = max;
        *empty = false;
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        (*boxMin)[axis] = std::fmin((*boxMin)[axis], min[axis]);
        (*boxMax)[axis] = std::fmax((*boxMax)[axis], max[axis]);
    }
}

}

CPhysBody::CPhysBody(CPhysSimulator* simulator, EPhysBodyKind kind, int serial)
    : m_simulator(simulator), m_kind(kind), m_serial(serial) {}

CPhysBody::~CPhysBody() = default;

bool CPhysBody::SetCollisionId(int id) {
    if (id < 0 || id > PHYS_MAX_COLLISION_ID)
        return false;
    m_collisionId = id;
    return true;
}

CPhysGeometry* CPhysBody::AddGeometry() {
    if (!m_simulator->TakeRoom(CPhysSimulator::ERoom::GEOMETRY))
        return nullptr;
    // Geometries are only appended, so the index given at creation stays equal to the geometry's
    // position in the vector.
    m_geometries.emplace_back(new CPhysGeometry(this, int(m_geometries.size())));
    // Raises the shape version, which the back end compares with the version it built to decide
    // whether to rebuild the collision shape.
    ShapeChanged();
    return m_geometries.back().get();
}

CPhysGeometry* CPhysBody::GetGeometry(int index) const {
    return index >= 0 && index < GetGeometryCount() ? m_geometries[size_t(index)].get() : nullptr;
}

void CPhysBody::ShapeChanged() {
    ++m_shapeVersion;
    m_boundsDirty = true;
}

void CPhysBody::UpdateBoundingInfo() {
    // Forces the cache to be rebuilt now instead of at the next read; the returned box is thrown
    // away and only the cached one is kept.
    m_boundsDirty = true;
    D3DXVECTOR3 min, max;
    GetLocalBounds(&min, &max);
}

void CPhysBody::GetLocalBounds(D3DXVECTOR3* min, D3DXVECTOR3* max) const {
    if (m_boundsDirty) {
        bool empty = true;
        // With no geometry and no sensor the box stays at zero, so GetBounds gives a point at the
        // body's position.
        m_localMin = m_localMax = D3DXVECTOR3();
        for (const auto& geometry : m_geometries) {
            D3DXVECTOR3 a, b;
            geometry->GetLocalBounds(&a, &b);
            GrowBox(a, b, &empty, &m_localMin, &m_localMax);
        }
        for (const auto& sensor : m_sensors) {
            // Both ends of the sensor line are in body space and are added as zero-size boxes.
            const D3DXVECTOR3 start = sensor->GetLinePos(), end = start + sensor->GetLineVector();
            GrowBox(start, start, &empty, &m_localMin, &m_localMax);
            GrowBox(end, end, &empty, &m_localMin, &m_localMax);
        }
        m_boundsDirty = false;
    }
    *min = m_localMin;
    *max = m_localMax;
}

void CPhysBody::GetBounds(D3DXVECTOR3* min, D3DXVECTOR3* max) const {
    D3DXVECTOR3 localMin, localMax;
    GetLocalBounds(&localMin, &localMax);
    PhysTransformBox(localMin, localMax, GetTransform(), min, max);
}

CPhysSensor* CPhysBody::AddSensor() {
    if (IsAnimated() || !m_simulator->TakeRoom(CPhysSimulator::ERoom::SENSOR))
        return nullptr;
    m_sensors.emplace_back(new CPhysSensor(this));
    // A sensor changes only the box, not the collision shape, so the shape version is left alone.
    BoundsChanged();
    return m_sensors.back().get();
}

CPhysSensor* CPhysBody::GetSensor(int index) const {
    return index >= 0 && index < GetSensorCount() ? m_sensors[size_t(index)].get() : nullptr;
}

CPhysController* CPhysBody::AddController(CPControllerCallback* callback, int period) {
    if (IsAnimated() || !m_simulator->TakeRoom(CPhysSimulator::ERoom::CONTROLLER))
        return nullptr;
    m_controllers.emplace_back(new CPhysController(this, callback, period < 0 ? 0 : period));
    return m_controllers.back().get();
}

bool CPhysBody::RemoveSensor(CPhysSensor* sensor) {
    for (auto it = m_sensors.begin(); it != m_sensors.end(); ++it) {
        if (it->get() == sensor) {
            m_sensors.erase(it);
            // Gives the slot back in the simulator's sensor count, which erasing the sensor alone
            // would not do.
            --m_simulator->m_sensorCount;
            BoundsChanged();
            return true;
        }
    }
    return false;
}

bool CPhysBody::RemoveController(CPhysController* controller) {
    for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it) {
        if (it->get() == controller) {
            m_controllers.erase(it);
            --m_simulator->m_controllerCount;
            return true;
        }
    }
    return false;
}

CPhysController* CPhysBody::GetController(int index) const {
    return index >= 0 && index < GetControllerCount() ? m_controllers[size_t(index)].get() : nullptr;
}

void CPhysBody::SetMass(float mass) {
    m_mass = mass;
    m_massChanged = true;
    // A mass of zero, a negative mass, NaN or infinity makes the body immovable, so its velocities
    // are zeroed and flagged and the back end receives the zeros as well.
    if (!IsMovable()) {
        m_velocity = m_angularVelocity = D3DXVECTOR3();
        m_velocityChanged = true;
    }
}

void CPhysBody::SetInertiaTensor(const D3DXVECTOR3& diagonal) {
    m_inertia = diagonal;
    m_massChanged = true;
}

bool CPhysBody::IsMovable() const {
    return !IsAnimated() && SafeInverse(m_mass) > 0.0f;
}

float CPhysBody::GetInverseMass() const {
    // An animated body gives 0 whatever mass was set on it.
    return IsAnimated() ? 0.0f : SafeInverse(m_mass);
}

D3DXVECTOR3 CPhysBody::ApplyInverseInertia(const D3DXVECTOR3& v) const {
    if (m_kind != EPhysBodyKind::RIGID || !IsMovable())
        return D3DXVECTOR3();
    const D3DXMATRIX m = GetTransform();
    // The transform's first three rows are taken as the body's axes in world space.
    const D3DXVECTOR3 axes[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
    const float inverse[3] = {SafeInverse(m_inertia.x), SafeInverse(m_inertia.y), SafeInverse(m_inertia.z)};
    D3DXVECTOR3 out;
    for (int i = 0; i < 3; ++i)
        out += axes[i] * (PhysDot(v, axes[i]) * inverse[i]);
    return out;
}

void CPhysBody::SetPosition(const D3DXVECTOR3& position) {
    // The game writes every driven body's own pose back to it each frame: no change, no work.
    if (!PhysIsFinite(position) || position == m_position)
        return;
    m_position = position;
    m_poseChanged = true;
}

void CPhysBody::SetRotation(const D3DXQUATERNION& rotation) {
    // Compared before normalising, so writing back the rotation already stored raises no flag.
    if (rotation == m_rotation)
        return;
    // The flag is raised only when the normalisation accepts the rotation.
    if (PhysNormalizeRotation(rotation, &m_rotation))
        m_poseChanged = true;
}

D3DXMATRIX CPhysBody::GetTransform() const {
    return PhysMakeTransform(m_position, m_rotation);
}

void CPhysBody::SetActive(bool active) {
    m_active = active;
    m_activeChanged = true;
}

void CPhysBody::SetVelocity(const D3DXVECTOR3& velocity) {
    // Immovable bodies keep the zero velocity that SetMass gave them.
    if (!PhysIsFinite(velocity) || !IsMovable())
        return;
    m_velocity = velocity;
    m_velocityChanged = true;
}

D3DXVECTOR3 CPhysBody::GetVelocityAtPoint(const D3DXVECTOR3& relativePoint) const {
    return m_velocity + PhysCross(m_angularVelocity, relativePoint);
}

D3DXVECTOR3 CPhysBody::GetAngularMomentum() const {
    const D3DXMATRIX m = GetTransform();
    const D3DXVECTOR3 axes[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
    const float inertia[3] = {m_inertia.x, m_inertia.y, m_inertia.z};
    D3DXVECTOR3 out;
    for (int i = 0; i < 3; ++i) {
        // Skips the same axes as SetAngularVelocity and ApplyInverseInertia, so a momentum that is
        // set and then read back returns its part along the turnable axes.
        if (SafeInverse(inertia[i]) > 0.0f)
            out += axes[i] * (PhysDot(m_angularVelocity, axes[i]) * inertia[i]);
    }
    return out;
}

void CPhysBody::SetAngularMomentum(const D3DXVECTOR3& momentum) {
    if (!PhysIsFinite(momentum) || m_kind != EPhysBodyKind::RIGID || !IsMovable())
        return;
    m_angularVelocity = ApplyInverseInertia(momentum);
    m_velocityChanged = true;
}

void CPhysBody::SetAngularVelocity(const D3DXVECTOR3& velocity) {
    if (!PhysIsFinite(velocity) || m_kind != EPhysBodyKind::RIGID || !IsMovable())
        return;
    // Only the axes the body can turn about keep their part.
    const D3DXMATRIX m = GetTransform();
    const D3DXVECTOR3 axes[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
    const float inertia[3] = {m_inertia.x, m_inertia.y, m_inertia.z};
    m_angularVelocity = D3DXVECTOR3();
    for (int i = 0; i < 3; ++i) {
        if (SafeInverse(inertia[i]) > 0.0f)
            m_angularVelocity += axes[i] * PhysDot(velocity, axes[i]);
    }
    m_velocityChanged = true;
}

void CPhysBody::SetForce(const D3DXVECTOR3& force) {
    // No flag is raised, because the back end reads the force and torque through the getters in
    // every step.
    if (PhysIsFinite(force))
        m_force = force;
}

void CPhysBody::SetTorque(const D3DXVECTOR3& torque) {
    if (PhysIsFinite(torque))
        m_torque = torque;
}

void CPhysBody::ApplyImpulse(const D3DXVECTOR3& impulse, const D3DXVECTOR3& worldPoint) {
    if (!PhysIsFinite(impulse) || !PhysIsFinite(worldPoint) || !IsMovable())
        return;
    m_velocity += impulse * GetInverseMass();
    // The lever arm is measured from the body's position.
    m_angularVelocity += ApplyInverseInertia(PhysCross(worldPoint - m_position, impulse));
    m_velocityChanged = true;
    m_simulator->OnImpulse(this, impulse, worldPoint);
}

void CPhysBody::StoreSimulatedState(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation,
                                    const D3DXVECTOR3& velocity, const D3DXVECTOR3& angularVelocity) {
    // No change flags are raised here, so the back end does not push its own result back into
    // itself at the next sync.
    m_position = position;
    m_rotation = rotation;
    m_velocity = velocity;
    m_angularVelocity = angularVelocity;
}
