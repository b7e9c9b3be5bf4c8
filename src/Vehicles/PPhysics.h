#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/Base/PTask.h"
#include "Core/GameObject/PPhysicData.h"
#include "Platform/Math/D3DXTypes.h"
#include "Vehicles/PTerrainGrid.h"

class CPGameObject;
class CPPlayerCar;
class CPRenderObject;
class CPhysBody;
class CPhysSimulator;
struct SPhysTerrainCandidates;

// The terrain height under the player's car, as the last terrain query for that car found it
// (the z of the first vertex of its first terrain triangle); kept while the car is over no
// terrain. The reset to the track compares every car's height with it.
extern float g_playerTerrainHeight;
// Diagnostic counts: bodies and geometries made and not yet removed, updates that ran.
extern int g_physicsBodyCount;
extern int g_physicsGeometryCount;
extern int g_physicsUpdateCount;

// The task that owns the rigid-body simulation of a race: the one simulator, the bodies of the
// game objects (through their CPPhysicData), the terrain and its grid, and the fixed stepping.
//
// A level load builds the terrain (BuildTerrainGrid), creates the simulator, then adds each
// car's body (ActivateObject, AddObject) and vehicle (CreateVehicle). The level adds the task
// at priority 400 when the race starts; Stop destroys the simulator and the terrain.
//
// Each Update runs the simulation at twice the frame's speed in fixed steps of 1/60 s: the frame
// time is limited to 0.05 s and doubled into an accumulator, and steps are taken while a whole
// step is left (the rest carries over). Removed bodies are parked far below the level and
// freed in the third Update after their removal, since contacts of the frame may still name
// them. Then the bodies of the driven objects are copied back to their objects.
//
// The simulator calls back into the game from inside a step: TerrainTriangleQuery for every
// active body, the car controllers (CPCar) and CollisionCallback.
//
// One instance, made by the application; GetInstance (g_physics) is null before and after. It is
// the body manager of the physics descriptions while it exists.
class CPPhysics : public CPTask, public CPBodyManager {
public:
    // 1/60 s, as a float.
    static constexpr float STEP = 0.016666668f;
    // The longest frame time the accumulator takes.
    static constexpr float MAX_FRAME_TIME = 0.05f;
    static constexpr float FIRST_PARK_DEPTH = -1000.0f;
    static constexpr float PARK_SPACING = 500.0f;
    static constexpr float LOWEST_PARK_DEPTH = -100000.0f;
    // Updates a removed body waits before it is freed: it goes in the third.
    static constexpr int FREE_COUNTDOWN = 2;

    using SimulatorFactory = std::function<std::unique_ptr<CPhysSimulator>()>;

    CPPhysics();
    // Destroys the simulator and clears the instance.
    ~CPPhysics() override;
    CPPhysics(const CPPhysics&) = delete;
    CPPhysics& operator=(const CPPhysics&) = delete;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPPhysics"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }

    static CPPhysics* GetInstance();

    // The seconds of race the world moves in this frame: g_deltaTime capped at MAX_FRAME_TIME,
    // 0 for a negative time or one that is not finite. The simulation advances twice this. The
    // race's clocks count in it, so that a slow machine gives a slower race, not a lost one.
    static float GetWorldFrameTime();

    // One frame (see the class comment). Without a simulator the time passes and nothing steps.
    void Update() override;
    // Destroys the simulator and the terrain, then stops as every task does.
    void Stop() override;

    // --- Simulator
    // What CreateSimulator makes; the default is the Bullet simulator. Tests hand in the
    // recording one.
    void SetSimulatorFactory(SimulatorFactory factory);
    // A new simulator: gravity (0, 0, -8), materials 0 to 5 without friction or bounce, the
    // collision table, CollisionCallback and the terrain query. A simulator that exists is
    // destroyed first, with its bodies, driven objects and pending frees, but the terrain and
    // the extra terrain meshes stay: a level load hands them over before it creates the
    // simulator.
    void CreateSimulator();
    // Frees every body with the simulator, clears the bodies of every description, empties the
    // driven objects, the pending frees and the extra terrain meshes, and frees the terrain.
    // Nothing without a simulator.
    void DestroySimulator();
    CPhysSimulator* GetSimulator() const { return m_simulator.get(); }

    // --- Terrain
    // Builds the terrain and its grid from the road physics mesh, placed by its owner's world
    // matrix (the identity without an owner); a previous terrain goes first. Null builds none.
    void BuildTerrainGrid(CPRef<CPRenderObject> mesh);
    // Keeps the mesh until the simulator is destroyed; no terrain is made from it.
    void AddTerrainMesh(const CPRef<CPRenderObject>& mesh);
    const CPTerrainGrid& GetTerrain() const { return m_terrain; }
    void GetTerrainCell(const D3DXVECTOR3& point, int* column, int* row) const;
    // The height of the nearest terrain vertex in the point's cell (CPTerrainGrid::GetHeight).
    float GetTerrainHeight(const D3DXVECTOR3& point) const;

    // --- Bodies
    // Makes the body of an object that has physics data (CreateBody at the object's pose) and
    // names the object as the body's owner for the callbacks. Nothing without physics data, or
    // when the data has a body already (logged). active is stored in the data for rigid bodies.
    void AddObject(const CPRef<CPGameObject>& object, int active, int material);
    // The same for an object held elsewhere (no reference is taken).
    void AddObject(CPGameObject* object, int active, int material) override;
    // The body of the description: animated for a negative mass (placed at the pose), else a
    // rigid particle (particle flag) or rigid body (pose set later by BuildBody); every geometry
    // record becomes a simulation geometry with the material. Nothing without a simulator.
    void CreateBody(CPPhysicData* data, const D3DXVECTOR3& position, const D3DXQUATERNION& rotation, int active,
                    int material);
    // Parks the body at (0, 0, park depth), makes it inactive and frees it in the third Update;
    // the data forgets it. The park depth moves 500 lower in any case, back to -1000 below
    // -100000.
    void RemoveObject(const CPRef<CPPhysicData>& data);
    void RemoveObject(CPPhysicData* data) override;
    // From now on the object follows its body (an object with physics data only); sets the
    // data's active flag. The body's own active state is not touched.
    void ActivateObject(const CPRef<CPGameObject>& object);
    // The object no longer follows its body; clears the data's active flag and makes the body
    // (the rigid one, else the animated one) inactive.
    void DeactivateObject(const CPRef<CPGameObject>& object);
    bool IsDriven(const CPGameObject* object) const;

    // --- Vehicles
    // Gives the car a new vehicle (CPCar::Init) and its engine sounds: a traffic car gets the
    // default sounds when it is the player's, others by their model name.
    void CreateVehicle(const CPRef<CPPlayerCar>& car, bool isPlayer);
    void SetVehicleControls(CPPlayerCar* car, float throttle, float steering);

    // --- State, for the game's checks and tests
    float GetParkDepth() const { return m_parkDepth; }
    float GetAccumulatedTime() const { return m_accumulatedTime; }
    int GetPendingFreeCount() const { return int(m_pendingFrees.size()); }
    const std::vector<CPRef<CPRenderObject>>& GetExtraTerrainMeshes() const { return m_extraTerrainMeshes; }

    // A description is going away while it has a body: the body is handed back as by
    // RemoveObject, with no owner left for the callbacks.
    void OnDataDestroyed(CPPhysicData* data) override;

private:
    struct SPendingFree {
        CPhysBody* rigidBody = nullptr;
        CPhysBody* animatedBody = nullptr;
        int countdown = FREE_COUNTDOWN;
    };

    void Park(CPPhysicData* data);
    void TerrainTriangleQuery(CPhysBody* body, const D3DXVECTOR3& boundsMin, const D3DXVECTOR3& boundsMax,
                              SPhysTerrainCandidates* out);
    void SyncObjects();

    std::vector<SPendingFree> m_pendingFrees;
    float m_parkDepth = FIRST_PARK_DEPTH;
    std::vector<CPRef<CPRenderObject>> m_extraTerrainMeshes;
    // The driven objects, each held while it is driven.
    std::unordered_map<CPGameObject*, CPRef<CPGameObject>> m_drivenObjects;
    // Every description that has a body of the current simulator.
    std::unordered_set<CPPhysicData*> m_bodyOwners;
    std::unique_ptr<CPhysSimulator> m_simulator;
    SimulatorFactory m_simulatorFactory;
    float m_accumulatedTime = 0.0f;
    CPTerrainGrid m_terrain;
};

extern CPPhysics* g_physics;
