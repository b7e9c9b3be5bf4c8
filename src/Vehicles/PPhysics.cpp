/*
 * Runs the race's rigid-body simulation around one simulator. CreateSimulator configures it and
 * wires the contact handler and the terrain query. AddObject and CreateBody then build bodies from
 * CPPhysicData records, and m_bodyOwners tracks those records so DestroySimulator can make them
 * drop their handles. Update steps in fixed STEP increments, frees parked bodies after a
 * countdown, and copies driven bodies back to their objects. Without a simulator, every body call
 * does nothing.
 */
#include "Vehicles/PPhysics.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysSimulator.h"
#include "Render/PRenderObject.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PCollisionCallback.h"
#include "Vehicles/PPlayerCar.h"

// Set by the constructor and cleared by the destructor only while it still points to that
// instance.
CPPhysics* g_physics = nullptr;
// Written by TerrainTriangleQuery when it serves the level's player car.
float g_playerTerrainHeight = 0.0f;
int g_physicsBodyCount = 0;
int g_physicsGeometryCount = 0;
int g_physicsUpdateCount = 0;

namespace {

// The z axis is up, so bodies fall along negative z.
const D3DXVECTOR3 GRAVITY(0.0f, 0.0f, -8.0f);

// The collision table, in the order it is set. No body is ever given another collision ID than
// 0, so in practice every body meets every body and the terrain with impulse and callback.
const struct {
    int idA;
    int idB;
    EPhysResponse response;
} COLLISION_TABLE[] = {
    {0, PHYS_TERRAIN_COLLISION_ID, EPhysResponse::IMPULSE_AND_CALLBACK},
    {0, 0, EPhysResponse::IMPULSE_AND_CALLBACK},
    {0, 1, EPhysResponse::IMPULSE_AND_CALLBACK},
    {1, PHYS_TERRAIN_COLLISION_ID, EPhysResponse::IMPULSE_AND_CALLBACK},
    {1, 2, EPhysResponse::IGNORE},
    {0, 2, EPhysResponse::IMPULSE},
    {0, 3, EPhysResponse::IGNORE},
};

// Materials 0 to 5 have neither friction nor bounce: all grip comes from the cars' own forces.
constexpr int FRICTIONLESS_MATERIALS = 6;

}

CPPhysics::CPPhysics() {
    g_physics = this;
    // Registers this instance as the body manager of the physics descriptions; the destructor
    // unregisters it only if it is still the registered manager.
    CPPhysicData::SetBodyManager(this);
    m_drivenObjects.rehash(100);
    m_pendingFrees.reserve(64);
    // The default factory passes gravity too; CreateSimulator sets it again on any simulator the
    // factory returns.
    m_simulatorFactory = [] { return CPhysSimulator::CreateBullet(SPhysSizes(), GRAVITY); };
}

CPPhysics::~CPPhysics() {
    DestroySimulator();
    if (g_physics == this)
        g_physics = nullptr;
    if (CPPhysicData::GetBodyManager() == this)
        CPPhysicData::SetBodyManager(nullptr);
}

CPPhysics* CPPhysics::GetInstance() {
    return g_physics;
}

void CPPhysics::SetSimulatorFactory(SimulatorFactory factory) {
    m_simulatorFactory = std::move(factory);
}

// --- Frame

float CPPhysics::GetWorldFrameTime() {
    // A frame time that is not a number would stop the clock for good.
    const float frameTime = std::isfinite(g_deltaTime) ? std::max(g_deltaTime, 0.0f) : 0.0f;
    // A frame of 0.2 s counts as 0.05. A NaN, an infinite value or -0.01 counts as 0.
    return std::min(frameTime, MAX_FRAME_TIME);
}

void CPPhysics::Update() {
    // Starting from 0, a frame of 0.016666668 adds 0.033333336, which allows two steps and leaves
    // 0.
    m_accumulatedTime = m_accumulatedTime + 2.0f * GetWorldFrameTime();
    // The negated test also stops on NaN. While the accumulator is 0, the pending frees do not
    // count down and no object is synced.
    if (!(m_accumulatedTime > 0.0f))
        return;
    while (m_accumulatedTime >= STEP) {
        // Without a simulator the time still drains, so it cannot pile up for a later one.
        if (m_simulator)
            m_simulator->Advance(STEP);
        m_accumulatedTime -= STEP;
    }

    for (size_t i = 0; i < m_pendingFrees.size();) {
        SPendingFree& entry = m_pendingFrees[i];
        // The countdown starts at 2. The first and second updates leave 1 and then 0, and the
        // third reaches -1, which frees the body. The index only advances past entries that are
        // kept.
        if (--entry.countdown >= 0) {
            ++i;
            continue;
        }
        if (m_simulator)
            m_simulator->FreeBody(entry.rigidBody ? entry.rigidBody : entry.animatedBody);
        m_pendingFrees.erase(m_pendingFrees.begin() + std::ptrdiff_t(i));
    }

    // Syncing after the steps gives each object the pose of the last step taken.
    SyncObjects();
    ++g_physicsUpdateCount;
}

void CPPhysics::SyncObjects() {
    for (auto& entry : m_drivenObjects) {
        CPGameObject* object = entry.first;
        CPPhysicData* data = object->GetPhysicData().Get();
        // An object may be driven before its body exists, or after it was removed.
        CPhysBody* body = data ? data->GetRigidBody() : nullptr;
        if (!body)
            continue;
        const D3DXVECTOR3 position = body->GetPosition();
        const D3DXQUATERNION rotation = body->GetRotation();
        object->SetPosition(position);
        object->SetRotation(rotation);
        // UpdateTransforms runs after both the position and the rotation are set.
        object->UpdateTransforms();
    }
}

void CPPhysics::Stop() {
    // The simulator is torn down before the task's own stop.
    DestroySimulator();
    CPTask::Stop();
}

// --- Simulator

void CPPhysics::CreateSimulator() {
    if (m_simulator) {
        // The terrain and its meshes belong to the level being loaded: they stay.
        std::vector<CPRef<CPRenderObject>> meshes = std::move(m_extraTerrainMeshes);
        CPTerrainGrid terrain = std::move(m_terrain);
        DestroySimulator();
        m_extraTerrainMeshes = std::move(meshes);
        m_terrain = std::move(terrain);
    }
    // A missing factory, or a factory that returns null, leaves no simulator.
    m_simulator = m_simulatorFactory ? m_simulatorFactory() : nullptr;
    if (!m_simulator)
        return;
    m_simulator->SetGravity(GRAVITY);
    // Only indices 0 to 5 are set here; any higher material index keeps the simulator's own
    // defaults.
    for (int material = 0; material < FRICTIONLESS_MATERIALS; ++material)
        m_simulator->SetMaterial(material, 0.0f, 0.0f);
    m_simulator->SetContactHandler([](const SPhysContact& contact) { CollisionCallback(contact); });
    for (const auto& entry : COLLISION_TABLE)
        m_simulator->SetCollisionResponse(entry.idA, entry.idB, entry.response);
    // The lambda captures this and reorders the arguments. It stays valid because the destructor
    // destroys the simulator.
    m_simulator->SetTerrainQuery([this](const D3DXVECTOR3& min, const D3DXVECTOR3& max, CPhysBody* body,
                                        SPhysTerrainCandidates* out) { TerrainTriangleQuery(body, min, max, out); });
}

void CPPhysics::DestroySimulator() {
    if (!m_simulator)
        return;
    // The descriptions must not keep handles the simulator is about to free.
    for (CPPhysicData* data : m_bodyOwners)
        data->ForgetBodies();
    m_bodyOwners.clear();
    m_drivenObjects.clear();
    m_pendingFrees.clear();
    m_extraTerrainMeshes.clear();
    m_terrain.Clear();
    m_simulator.reset();
    // The counts return to 0 because every body goes with the simulator.
    g_physicsBodyCount = 0;
    g_physicsGeometryCount = 0;
}

// --- Terrain

void CPPhysics::BuildTerrainGrid(CPRef<CPRenderObject> mesh) {
    // The old terrain is cleared, and the simulator told, even when the new mesh is null.
    m_terrain.Clear();
    if (m_simulator)
        m_simulator->TerrainChanged();
    if (!mesh)
        return;
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    if (const CPGameObject* owner = mesh->GetOwner())
        world = owner->GetWorldMatrix();
    m_terrain.Build(mesh->GetVertices(), mesh->GetIndices(), world);
    // Releases the reference this call took by value.
    mesh = nullptr;
}

void CPPhysics::AddTerrainMesh(const CPRef<CPRenderObject>& mesh) {
    // Only held, to keep the mesh alive; DestroySimulator clears the list.
    m_extraTerrainMeshes.push_back(mesh);
}

void CPPhysics::GetTerrainCell(const D3DXVECTOR3& point, int* column, int* row) const {
    m_terrain.GetCellOf(point, column, row);
}

float CPPhysics::GetTerrainHeight(const D3DXVECTOR3& point) const {
    return m_terrain.GetHeight(point);
}

void CPPhysics::TerrainTriangleQuery(CPhysBody* body, const D3DXVECTOR3& boundsMin, const D3DXVECTOR3& boundsMax,
                                     SPhysTerrainCandidates* out) {
    // The user data comes from AddObject. After OnDataDestroyed it is null, so the query returns
    // with out left unfilled.
    auto* object = static_cast<CPGameObject*>(body->GetUserData());
    CPPhysicData* data = object ? object->GetPhysicData().Get() : nullptr;
    if (!data)
        return;
    int32_t* buffer = data->GetCandidateBuffer();
    // Writes at most CANDIDATE_ROOM triangle indices into the description's own buffer.
    const int count = m_terrain.Query(boundsMin, boundsMax, buffer, CPPhysicData::CANDIDATE_ROOM);
    data->SetCandidateCount(count);

    const std::vector<SPhysTriangle>& triangles = m_terrain.GetTriangles();
    const std::vector<D3DXVECTOR3>& vertices = m_terrain.GetVertices();
    const CPRaceState* level = CPRaceState::GetInstance();
    // Only the player car's query records a height. It uses the first candidate index that lies
    // within the triangle list.
    if (level && level->GetPlayerCar() && static_cast<CPGameObject*>(level->GetPlayerCar()) == object) {
        for (int k = 0; k < count; ++k) {
            if (buffer[k] >= 0 && buffer[k] < int(triangles.size())) {
                g_playerTerrainHeight = vertices[size_t(triangles[size_t(buffer[k])].indices[0])].z;
                break;
            }
        }
    }

    // These pointers point into the description's buffer and the terrain's arrays. They stay valid
    // until the next query for this body or a terrain rebuild.
    out->candidates = buffer;
    out->candidateCount = count;
    out->triangles = triangles.data();
    out->triangleCount = int(triangles.size());
    out->vertices = vertices.data();
    out->vertexCount = int(vertices.size());
}

// --- Bodies

void CPPhysics::AddObject(const CPRef<CPGameObject>& object, int active, int material) {
    // No reference is kept beyond the call.
    AddObject(object.Get(), active, material);
}

void CPPhysics::AddObject(CPGameObject* object, int active, int material) {
    CPPhysicData* data = object ? object->GetPhysicData().Get() : nullptr;
    if (!data)
        return;
    // A second add for the same description is logged and ignored.
    if (data->HasBody()) {
        LogWarning("Physics", "%s already has a body; not added again", QuoteForLog(object->GetName()).c_str());
        return;
    }
    CreateBody(data, object->GetPosition(), object->GetOrientation(), active, material);
    // The body is null without a simulator or when it has no room. In that case no owner is set
    // and nothing is counted.
    CPhysBody* body = data->GetRigidBody() ? data->GetRigidBody() : data->GetAnimatedBody();
    if (!body)
        return;
    body->SetUserData(object);
    ++g_physicsBodyCount;
}

void CPPhysics::CreateBody(CPPhysicData* data, const D3DXVECTOR3& position, const D3DXQUATERNION& rotation,
                           int active, int material) {
    if (!m_simulator || !data)
        return;
    // A mass of -1 gives an animated body. A mass of 0 or more gives a rigid particle or a rigid
    // body.
    const bool isAnimated = data->GetMass() < 0.0f;
    CPhysBody* body = isAnimated            ? m_simulator->CreateAnimatedBody()
                      : data->IsParticle() ? m_simulator->CreateRigidParticle()
                                           : m_simulator->CreateRigidBody();
    if (!body) {
        LogWarning("Physics", "the simulator has no room for another body");
        return;
    }
    // If the simulator runs out of geometries, the loop stops early. The remaining records get no
    // simulation geometry, but the body is still attached.
    for (CPPhysicData::SPGeometry& record : data->GetGeometries()) {
        CPhysGeometry* geometry = body->AddGeometry();
        if (!geometry) {
            LogWarning("Physics", "the simulator has no room for another geometry");
            break;
        }
        record.kitGeometry = geometry;
        if (record.kind == CPPhysicData::SHAPE_CYLINDER)
            geometry->SetCylinder(record.sizes[3], record.sizes[1]);
        else
            geometry->SetBoxSize(D3DXVECTOR3(record.sizes[0], record.sizes[2], record.sizes[1]));
        // The records keep their rotations the other way round.
        D3DXQUATERNION conjugate;
        // For a unit quaternion, the conjugate is its inverse rotation.
        D3DXQuaternionConjugate(&conjugate, &record.rotation);
        geometry->SetTransform(record.position, conjugate);
        geometry->SetMaterialIndex(material);
        ++g_physicsGeometryCount;
    }
    body->UpdateBoundingInfo();
    // Only animated bodies are placed here. For rigid bodies, the active flag goes to the
    // description instead.
    if (isAnimated) {
        body->SetPosition(position);
        body->SetRotation(rotation);
        data->AttachBodies(nullptr, body);
    } else {
        data->SetActive(active != 0);
        data->AttachBodies(body, nullptr);
    }
    // Registered so that DestroySimulator can clear the description's handles.
    m_bodyOwners.insert(data);
}

void CPPhysics::RemoveObject(const CPRef<CPPhysicData>& data) {
    RemoveObject(data.Get());
}

void CPPhysics::RemoveObject(CPPhysicData* data) {
    if (data)
        Park(data);
    // The depth moves down even when data is null, for example -1000, -1500 and so on. Once it
    // drops below -100000 (at -100500), it resets to -1000, so successive removals land 500 apart.
    m_parkDepth -= PARK_SPACING;
    if (m_parkDepth < LOWEST_PARK_DEPTH)
        m_parkDepth = FIRST_PARK_DEPTH;
}

void CPPhysics::Park(CPPhysicData* data) {
    SPendingFree entry;
    entry.rigidBody = data->GetRigidBody();
    entry.animatedBody = entry.rigidBody ? nullptr : data->GetAnimatedBody();
    CPhysBody* body = entry.rigidBody ? entry.rigidBody : entry.animatedBody;
    // Nothing is queued or uncounted when the description has no body.
    if (!body)
        return;
    m_pendingFrees.push_back(entry);
    body->SetPosition(D3DXVECTOR3(0.0f, 0.0f, m_parkDepth));
    // Moving the body to the park position comes before deactivating it.
    body->SetActive(false);
    --g_physicsBodyCount;
    g_physicsGeometryCount -= int(data->GetGeometries().size());
    // Forgetting the body and leaving m_bodyOwners keeps DestroySimulator from touching this
    // description again.
    data->ForgetBodies();
    m_bodyOwners.erase(data);
}

void CPPhysics::OnDataDestroyed(CPPhysicData* data) {
    // Only descriptions that hold a body of the current simulator are handled.
    if (!m_bodyOwners.count(data))
        return;
    for (CPhysBody* body : {data->GetRigidBody(), data->GetAnimatedBody()}) {
        // With no owner in the user data, later terrain queries for this body return early while
        // it waits out its countdown.
        if (body)
            body->SetUserData(nullptr);
    }
    // Like any removal, this also moves the park depth.
    RemoveObject(data);
}

void CPPhysics::ActivateObject(const CPRef<CPGameObject>& object) {
    CPPhysicData* data = object ? object->GetPhysicData().Get() : nullptr;
    if (!data)
        return;
    // emplace leaves an existing entry in place. The stored reference holds the object for as long
    // as it is driven.
    m_drivenObjects.emplace(object.Get(), object);
    data->SetActive(true);
}

void CPPhysics::DeactivateObject(const CPRef<CPGameObject>& object) {
    CPPhysicData* data = object ? object->GetPhysicData().Get() : nullptr;
    if (!data)
        return;
    m_drivenObjects.erase(object.Get());
    data->SetActive(false);
    CPhysBody* body = data->GetRigidBody() ? data->GetRigidBody() : data->GetAnimatedBody();
    // The body's active state is changed only when it is active.
    if (body && body->IsActive())
        body->SetActive(false);
}

bool CPPhysics::IsDriven(const CPGameObject* object) const {
    // The const_cast only serves to form the lookup key.
    return m_drivenObjects.count(const_cast<CPGameObject*>(object)) != 0;
}

// --- Vehicles

void CPPhysics::CreateVehicle(const CPRef<CPPlayerCar>& car, bool isPlayer) {
    if (!car)
        return;
    CPRef<CPCar> vehicle = new CPCar(car.Get());
    // The car gets its vehicle before Init runs.
    car->SetVehicle(vehicle);
    vehicle->Init(isPlayer);
    // A traffic car is recognised by its kind flag; all other cars load their sounds by model
    // name.
    if (car->GetCarKind() & CPPlayerCar::KIND_TRAFFIC)
        vehicle->SetEngineSoundFiles(CPCar::DEFAULT_ENGINE_SOUND, isPlayer);
    else
        vehicle->SetEngineSounds(car->GetModelName(), isPlayer);
}

void CPPhysics::SetVehicleControls(CPPlayerCar* car, float throttle, float steering) {
    CPCar* vehicle = car ? car->GetCar() : nullptr;
    // Does nothing for a null car or a car without a vehicle.
    if (vehicle)
        vehicle->SetControls(throttle, steering);
}
