#pragma once
#include <memory>
#include <vector>

#include "Platform/Math/D3DXTypes.h"
#include "Platform/Physics/PhysController.h"
#include "Platform/Physics/PhysGeometry.h"
#include "Platform/Physics/PhysSensor.h"
#include "Platform/Physics/PhysTypes.h"

class CPControllerCallback;
class CPhysSimulator;

// One body of a simulator: a rigid body, a rigid particle or an animated body (EPhysBodyKind).
// Made by the simulator's Create functions and freed by CPhysSimulator::FreeBody or with the
// simulator; the pointer is the body's handle until then. The body owns its geometries,
// sensors and controllers.
//
// The state read here is the state after the last step, plus what was set since; a change
// takes effect at the next step. Vectors with a component that is not finite are refused
// wherever a setter takes one (the value stays as it was), so a fault elsewhere cannot poison
// the simulation.
//
// A rigid body (or particle) whose mass is not a positive finite number is immovable: it stays
// where it is put, and velocities, impulses, forces and gravity do not move it.
class CPhysBody {
public:
    CPhysBody(const CPhysBody&) = delete;
    CPhysBody& operator=(const CPhysBody&) = delete;
    virtual ~CPhysBody();

    EPhysBodyKind GetKind() const { return m_kind; }
    bool IsAnimated() const { return m_kind == EPhysBodyKind::ANIMATED; }
    CPhysSimulator* GetSimulator() const { return m_simulator; }
    // Creation order within the simulator, from 1.
    int GetSerial() const { return m_serial; }

    // A pointer-sized value of the owner's; null at creation.
    void SetUserData(void* value) { m_userData = value; }
    void* GetUserData() const { return m_userData; }

    // 0 .. PHYS_MAX_COLLISION_ID; false (and no change) otherwise. Starts at 0.
    bool SetCollisionId(int id);
    int GetCollisionId() const { return m_collisionId; }

    // A new geometry, or null when the simulator has no room for another.
    CPhysGeometry* AddGeometry();
    int GetGeometryCount() const { return int(m_geometries.size()); }
    CPhysGeometry* GetGeometry(int index) const;

    // Recomputes the body-space box over the geometries and the sensor lines. Adding or
    // changing a geometry or a sensor also does it before the next step.
    void UpdateBoundingInfo();
    // The world box over the geometries and the sensor lines at the current pose: what the
    // terrain query receives. A body with neither is a point at its position.
    void GetBounds(D3DXVECTOR3* min, D3DXVECTOR3* max) const;

    // Rigid bodies and particles only: null for an animated body, or when the simulator has no
    // room for another. Period: see CPhysController; a negative period counts as 0.
    CPhysSensor* AddSensor();
    int GetSensorCount() const { return int(m_sensors.size()); }
    CPhysSensor* GetSensor(int index) const;
    CPhysController* AddController(CPControllerCallback* callback, int period);
    // Take a sensor or controller of this body out (freed at once; others keep their order).
    // For owners that go away before the body; false when it is not this body's.
    bool RemoveSensor(CPhysSensor* sensor);
    bool RemoveController(CPhysController* controller);
    int GetControllerCount() const { return int(m_controllers.size()); }
    CPhysController* GetController(int index) const;

    // Mass 1 and inertia (1, 1, 1) at creation. Mass is stored as given (see the class comment
    // for non-positive ones). The inertia is the diagonal of the body-space tensor; an element
    // that is not a positive finite number means no turning about that axis.
    void SetMass(float mass);
    float GetMass() const { return m_mass; }
    void SetInertiaTensor(const D3DXVECTOR3& diagonal);
    const D3DXVECTOR3& GetInertiaTensor() const { return m_inertia; }
    // A rigid body or particle with a positive finite mass.
    bool IsMovable() const;

    void SetPosition(const D3DXVECTOR3& position);
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    // Normalised; a rotation of zero length or not finite is refused.
    void SetRotation(const D3DXQUATERNION& rotation);
    const D3DXQUATERNION& GetRotation() const { return m_rotation; }
    D3DXMATRIX GetTransform() const;

    // An inactive body takes no part in the simulation: it does not move, collide, sense or
    // run its controllers, and is not queried for terrain. Bodies start active and never fall
    // asleep by themselves.
    void SetActive(bool active);
    bool IsActive() const { return m_active; }

    // Linear velocity of the centre of mass. Zero for animated and immovable bodies, which
    // ignore SetVelocity.
    const D3DXVECTOR3& GetVelocity() const { return m_velocity; }
    void SetVelocity(const D3DXVECTOR3& velocity);
    // The velocity of the body's point at relativePoint from its position (world axes):
    // v + w x relativePoint.
    D3DXVECTOR3 GetVelocityAtPoint(const D3DXVECTOR3& relativePoint) const;
    // Angular velocity in world space; always zero for particles, animated and immovable bodies.
    const D3DXVECTOR3& GetAngularVelocity() const { return m_angularVelocity; }
    // World-space angular momentum L = I w, I the world inertia at the current rotation.
    D3DXVECTOR3 GetAngularMomentum() const;
    // Sets the angular velocity to I^-1 L; ignored by bodies that do not turn.
    void SetAngularMomentum(const D3DXVECTOR3& momentum);
    void SetAngularVelocity(const D3DXVECTOR3& velocity);

    // A force at the centre of mass and a torque, world space, applied in every step until set
    // again (besides the controllers' own). Both start at zero.
    void SetForce(const D3DXVECTOR3& force);
    const D3DXVECTOR3& GetForce() const { return m_force; }
    void SetTorque(const D3DXVECTOR3& torque);
    const D3DXVECTOR3& GetTorque() const { return m_torque; }

    // Changes the velocities at once as an impulse at a world point does: v += J / m and, for a
    // rigid body, w += I^-1 ((point - position) x J). Nothing for bodies that do not move.
    void ApplyImpulse(const D3DXVECTOR3& impulse, const D3DXVECTOR3& worldPoint);

    // The terrain triangles of the last query for this body that come near its box, checked
    // and copied.
    struct STerrainTriangle {
        D3DXVECTOR3 corners[3];
        int index = -1;       // in the query's triangle array
        int material = 0;
    };
    int GetTerrainTriangleCount() const { return int(m_terrain.size()); }
    const STerrainTriangle& GetTerrainTriangle(int index) const { return m_terrain[size_t(index)]; }

protected:
    CPhysBody(CPhysSimulator* simulator, EPhysBodyKind kind, int serial);

    // World-space inverse inertia applied to a vector.
    D3DXVECTOR3 ApplyInverseInertia(const D3DXVECTOR3& v) const;
    float GetInverseMass() const;
    // The body-space box, refreshed when a geometry or sensor changed.
    void GetLocalBounds(D3DXVECTOR3* min, D3DXVECTOR3* max) const;

    // What a simulator's back end needs to pick up before the next step. Each flag is set by
    // the setters and cleared by the back end once it has taken the change.
    bool m_poseChanged = true;
    bool m_velocityChanged = true;
    bool m_massChanged = true;
    bool m_activeChanged = true;
    int m_shapeVersion = 0;       // raised by every geometry change
    int m_terrainVersion = 0;     // raised by every terrain answer that differs from the last
    D3DXVECTOR3 m_terrainMin;     // box of m_terrain (meaningless while it is empty)
    D3DXVECTOR3 m_terrainMax;
    std::vector<STerrainTriangle> m_terrain;
    // What the last full pass over an answer saw: the answer itself and the box it kept
    // triangles around. An identical answer for a box still well inside that one keeps them.
    struct STerrainAnswer {
        std::vector<int32_t> candidates;
        const SPhysTriangle* triangles = nullptr;
        int triangleCount = 0;
        const D3DXVECTOR3* vertices = nullptr;
        int vertexCount = 0;
        int terrainGeneration = -1;
        D3DXVECTOR3 keptMin;
        D3DXVECTOR3 keptMax;
    } m_lastAnswer;

    // Freed inside the current step: out of the simulation, deleted when the step ends.
    bool IsFreePending() const { return m_freePending; }

    // Stores a pose or velocities computed by the simulation, without raising the flags.
    void StoreSimulatedState(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation,
                             const D3DXVECTOR3& velocity, const D3DXVECTOR3& angularVelocity);

private:
    friend class CPhysSimulator;
    friend class CPhysGeometry;
    friend class CPhysSensor;
    // A geometry changed (the collision shape and the box), or only a sensor line (the box).
    void ShapeChanged();
    void BoundsChanged() { m_boundsDirty = true; }

    CPhysSimulator* m_simulator;
    EPhysBodyKind m_kind;
    int m_serial;
    void* m_userData = nullptr;
    int m_collisionId = 0;
    bool m_active = true;
    bool m_freePending = false;   // freed inside a step; deleted when the step ends

    std::vector<std::unique_ptr<CPhysGeometry>> m_geometries;
    std::vector<std::unique_ptr<CPhysSensor>> m_sensors;
    std::vector<std::unique_ptr<CPhysController>> m_controllers;
    mutable bool m_boundsDirty = true;
    mutable D3DXVECTOR3 m_localMin;
    mutable D3DXVECTOR3 m_localMax;

    float m_mass = 1.0f;
    D3DXVECTOR3 m_inertia = {1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 m_position;
    D3DXQUATERNION m_rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 m_velocity;
    D3DXVECTOR3 m_angularVelocity;
    D3DXVECTOR3 m_force;
    D3DXVECTOR3 m_torque;
};
