#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Math/D3DXTypes.h"
#include "Platform/Physics/PhysTypes.h"

class CPhysBody;

// The rigid-body simulator: its bodies, materials, collision table, terrain query and contact
// handler, advanced one step at a time. Two implementations: CPhysSimulator::CreateBullet (the
// real one) and CPhysRecordingSimulator (a fake for tests, which moves nothing).
//
// One step (Advance):
// 1. The terrain query runs for every active rigid body and particle, in creation order; the
//    body keeps the answered triangles that come within TERRAIN_REACH of its box. (An answer
//    identical to the body's last, while the box stays within half that reach of where it
//    was, keeps the triangles taken from the last: they are still every triangle within half
//    the reach.)
// 2. Every line sensor of those bodies is cast (see CPhysSensor).
// 3. Their controllers run (see CPhysController), in creation order.
// 4. The bodies move for the step's time under gravity, their own and their controllers'
//    forces and torques, and the contacts' impulses (the real simulator only).
// 5. The contact handler gets one call per touching pair whose response has the callback.
// 6. Bodies freed during the step are deleted.
// Callbacks may create and free bodies (see PhysContactHandler); they must not destroy the
// simulator or call Advance.
//
// Destroying the simulator frees every body with its geometries, sensors and controllers.
class CPhysSimulator {
public:
    CPhysSimulator(const CPhysSimulator&) = delete;
    CPhysSimulator& operator=(const CPhysSimulator&) = delete;
    virtual ~CPhysSimulator();

    // The simulator over Bullet. Never null.
    static std::unique_ptr<CPhysSimulator> CreateBullet(const SPhysSizes& sizes, const D3DXVECTOR3& gravity);

    // Allocations the physics library has made in this process so far (for the benchmarks'
    // check that a step allocates nothing).
    static uint64_t GetLibraryAllocationCount();

    const SPhysSizes& GetSizes() const { return m_sizes; }

    // A gravity with a component that is not finite is refused.
    void SetGravity(const D3DXVECTOR3& gravity);
    const D3DXVECTOR3& GetGravity() const { return m_gravity; }

    // False (and no change) for an index outside 0 .. PHYS_MATERIAL_COUNT - 1 or a value that is
    // negative or not finite. A material never set has PHYS_DEFAULT_FRICTION and
    // PHYS_DEFAULT_RESTITUTION; GetMaterial answers that for any index outside the range too.
    bool SetMaterial(int index, float friction, float restitution);
    void GetMaterial(int index, float* friction, float* restitution) const;

    // Sets the response of a pair of collision IDs, both orders at once. False (and no change)
    // for an ID outside PHYS_TERRAIN_COLLISION_ID .. PHYS_MAX_COLLISION_ID. Pairs never set
    // respond with IMPULSE; an ID out of range reads as IGNORE.
    bool SetCollisionResponse(int idA, int idB, EPhysResponse response);
    EPhysResponse GetCollisionResponse(int idA, int idB) const;

    // An empty function removes the handler or the query (no terrain at all).
    void SetContactHandler(PhysContactHandler handler);
    void SetTerrainQuery(PhysTerrainQuery query);
    // The triangles or vertices behind the query's answers changed in place: a body whose next
    // answer looks the same as its last (same arrays, same candidates) must not keep what it
    // took from the last. Setting a query does the same.
    void TerrainChanged() { ++m_terrainGeneration; }

    // A new active body at the origin, or null when the simulator has no room for one more of
    // its kind (SPhysSizes).
    CPhysBody* CreateRigidBody();
    CPhysBody* CreateRigidParticle();
    CPhysBody* CreateAnimatedBody();
    // Frees a body with its geometries, sensors and controllers. Inside a step (from a callback)
    // the body leaves the simulation at once and is deleted when the step ends. False, and
    // nothing done, for null, a body of another simulator or one already freed in this step.
    bool FreeBody(CPhysBody* body);

    // The live bodies in creation order (bodies freed during the current step included).
    int GetBodyCount() const { return int(m_bodies.size()); }
    CPhysBody* GetBody(int index) const { return m_bodies[size_t(index)].get(); }
    // Live geometries, sensors and controllers over all bodies.
    int GetGeometryCount() const { return m_geometryCount; }
    int GetSensorCount() const { return m_sensorCount; }
    int GetControllerCount() const { return m_controllerCount; }

    // One step of the given time (see the class comment). False, and nothing done, when the
    // time is not a positive finite number or when called from inside a step.
    bool Advance(float seconds);
    // Steps taken so far.
    int GetStepCount() const { return m_stepCount; }
    bool IsInsideStep() const { return m_insideStep; }

protected:
    // How far past a body's box the terrain query's triangles are kept for it.
    static constexpr float TERRAIN_REACH = 0.5f;

    CPhysSimulator(const SPhysSizes& sizes, const D3DXVECTOR3& gravity);

    // Back-end hooks, called in this order within a step; the defaults do nothing.
    // Makes a body of the back end's own class.
    virtual std::unique_ptr<CPhysBody> NewBody(EPhysBodyKind kind, int serial);
    // Takes a body that has been freed; the default deletes it.
    virtual void RetireBody(std::unique_ptr<CPhysBody> body);
    // Casts every sensor of the active rigid bodies (after the terrain answers).
    virtual void CastSensors() {}
    // Moves the bodies for one step.
    virtual void Integrate(float seconds) { (void)seconds; }
    // Appends the step's touching pairs whose response has the callback.
    virtual void CollectContacts(std::vector<SPhysContact>* contacts) { (void)contacts; }
    // An impulse has just been applied to a body.
    virtual void OnImpulse(CPhysBody* body, const D3DXVECTOR3& impulse, const D3DXVECTOR3& point);

    // Frees every body; a back end's destructor calls it while its own parts still exist.
    void FreeAllBodies();
    // Material of an index, the default one for an index out of range.
    void LookUpMaterial(int index, float* friction, float* restitution) const;

private:
    friend class CPhysBody;
    enum class ERoom { GEOMETRY, SENSOR, CONTROLLER };
    bool TakeRoom(ERoom room);
    void ReturnRoom(const CPhysBody& body);
    CPhysBody* Create(EPhysBodyKind kind);
    void QueryTerrain(CPhysBody* body);
    void RunControllers(float seconds);
    void DispatchContacts();
    void DeletePendingFrees();
    void Unlink(CPhysBody* body);

    struct SMaterial {
        float friction = PHYS_DEFAULT_FRICTION;
        float restitution = PHYS_DEFAULT_RESTITUTION;
    };
    static constexpr int COLLISION_ID_COUNT = PHYS_MAX_COLLISION_ID + 2;

    SPhysSizes m_sizes;
    D3DXVECTOR3 m_gravity;
    SMaterial m_materials[PHYS_MATERIAL_COUNT];
    EPhysResponse m_responses[COLLISION_ID_COUNT][COLLISION_ID_COUNT];
    PhysContactHandler m_contactHandler;
    PhysTerrainQuery m_terrainQuery;

    std::vector<std::unique_ptr<CPhysBody>> m_bodies;
    int m_nextSerial = 1;
    int m_rigidCount = 0;
    int m_particleCount = 0;
    int m_animatedCount = 0;
    int m_geometryCount = 0;
    int m_sensorCount = 0;
    int m_controllerCount = 0;
    int m_stepCount = 0;
    int m_terrainGeneration = 0;
    bool m_insideStep = false;
    bool m_freesPending = false;
    bool m_handlerReplaced = false;
    std::vector<SPhysContact> m_contacts;
};
