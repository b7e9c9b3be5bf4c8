// The simulator over Bullet.
//
// Each of our bodies is one btRigidBody whose shape is a compound of its geometries (an empty
// shape while it has none); animated bodies are kinematic. The terrain never enters Bullet as
// a whole: each rigid body has a terrain object of its own, a concave shape over exactly the
// triangles the terrain query gave that body for this step, which collides with that body
// alone. Our body keeps the state the game reads and writes; Bullet's copy is brought up to
// date before the sensors are cast and before the step, and read back after it.
#include "Platform/Physics/PhysSimulator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <LinearMath/btAlignedAllocator.h>
#include <btBulletDynamicsCommon.h>

#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysBulletTerrain.h"
#include "Platform/Physics/PhysMath.h"

namespace {

std::atomic<uint64_t> g_libraryAllocations{0};

void* CountingAlloc(size_t size) {
    g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

void CountingFree(void* block) {
    std::free(block);
}

// Bullet allocates through one process-wide pair of functions; counting there shows whether a
// step allocates. Installed before the first simulator allocates anything.
void InstallCountingAllocator() {
    static const bool installed = [] {
        btAlignedAllocSetCustom(CountingAlloc, CountingFree);
        return true;
    }();
    (void)installed;
}

// What a Bullet object stands for: its user pointer is our body, its user index one of these.
constexpr int OBJECT_BODY = 0;
constexpr int OBJECT_TERRAIN = 1;

// A contact point this close to touching (or closer) counts as touching.
constexpr btScalar TOUCH_DISTANCE = btScalar(0.001);

// Collision margin of our convex shapes: Bullet's usual one, but never more than a quarter of
// the smallest half size, so that small debris keeps its size.
btScalar ShapeMargin(const btVector3& halfExtents) {
    return std::min(btScalar(0.04), halfExtents.minAxis() * btScalar(0.25));
}

btVector3 ToBt(const D3DXVECTOR3& v) {
    return btVector3(v.x, v.y, v.z);
}

btQuaternion ToBt(const D3DXQUATERNION& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}

D3DXVECTOR3 ToDx(const btVector3& v) {
    return D3DXVECTOR3(v.x(), v.y(), v.z());
}

D3DXQUATERNION ToDx(const btQuaternion& q) {
    return D3DXQUATERNION(q.x(), q.y(), q.z(), q.w());
}

class CBulletSimulator;

// Our body with its Bullet objects.
class CBulletBody : public CPhysBody {
public:
    CBulletBody(CPhysSimulator* simulator, btDiscreteDynamicsWorld* world, EPhysBodyKind kind, int serial);
    ~CBulletBody() override;

    // Brings Bullet's copy up to date with what was set on the body since the last sync.
    void SyncIn(const btVector3& gravity);
    // Hands the body's new terrain answer to its terrain object.
    void SyncTerrain();
    // Adds the body's own force and its controllers' forces for the coming step.
    void ApplyForces();
    // Takes the pose and velocities the step produced.
    void ReadBack();

    bool IsInWorld() const { return m_inWorld; }
    bool IsPending() const { return IsFreePending(); }

private:
    void RebuildShape();
    void ApplyMass(const btVector3& gravity);
    void PushPose();
    void PushVelocity();
    void JoinWorld(bool join);

    btDiscreteDynamicsWorld* m_world;
    btEmptyShape m_emptyShape;
    std::unique_ptr<btCompoundShape> m_compound;
    std::vector<std::unique_ptr<btCollisionShape>> m_children;
    std::unique_ptr<btRigidBody> m_rigid;
    CPhysTerrainShape m_terrainShape;
    std::unique_ptr<btCollisionObject> m_terrainObject;   // rigid bodies and particles only
    bool m_inWorld = false;
    int m_builtShapeVersion = -1;
    int m_builtTerrainVersion = -1;
};

CBulletBody::CBulletBody(CPhysSimulator* simulator, btDiscreteDynamicsWorld* world, EPhysBodyKind kind, int serial)
    : CPhysBody(simulator, kind, serial), m_world(world) {
    m_compound = std::make_unique<btCompoundShape>(false, 0);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &m_emptyShape, btVector3(1, 1, 1));
    m_rigid = std::make_unique<btRigidBody>(info);
    m_rigid->setUserPointer(this);
    m_rigid->setUserIndex(OBJECT_BODY);
    if (kind == EPhysBodyKind::ANIMATED) {
        m_rigid->setMassProps(0.0f, btVector3(0, 0, 0));
        m_rigid->setCollisionFlags((m_rigid->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        m_terrainObject = std::make_unique<btCollisionObject>();
        m_terrainObject->setCollisionShape(&m_terrainShape);
        m_terrainObject->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        m_terrainObject->setUserPointer(this);
        m_terrainObject->setUserIndex(OBJECT_TERRAIN);
        m_terrainShape.SetTriangles(&m_terrain, btVector3(0, 0, 0), btVector3(0, 0, 0));
    }
    if (kind == EPhysBodyKind::PARTICLE)
        m_rigid->setAngularFactor(0.0f);
}

CBulletBody::~CBulletBody() {
    JoinWorld(false);
    m_rigid->setCollisionShape(&m_emptyShape);
    while (m_compound->getNumChildShapes() > 0)
        m_compound->removeChildShapeByIndex(m_compound->getNumChildShapes() - 1);
}

void CBulletBody::JoinWorld(bool join) {
    if (join == m_inWorld)
        return;
    m_inWorld = join;
    if (join) {
        m_world->addRigidBody(m_rigid.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        // Adding a static body puts it to sleep; ours never sleep.
        m_rigid->forceActivationState(DISABLE_DEACTIVATION);
        if (m_terrainObject) {
            m_world->addCollisionObject(m_terrainObject.get(), btBroadphaseProxy::StaticFilter,
                                        btBroadphaseProxy::AllFilter);
        }
        return;
    }
    if (m_terrainObject)
        m_world->removeCollisionObject(m_terrainObject.get());
    m_world->removeRigidBody(m_rigid.get());
}

void CBulletBody::RebuildShape() {
    // Pairs cache algorithms made for the old shape: they go first.
    if (m_inWorld && m_rigid->getBroadphaseHandle()) {
        m_world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(m_rigid->getBroadphaseHandle(),
                                                                                 m_world->getDispatcher());
    }
    m_rigid->setCollisionShape(&m_emptyShape);
    while (m_compound->getNumChildShapes() > 0)
        m_compound->removeChildShapeByIndex(m_compound->getNumChildShapes() - 1);
    m_children.clear();

    // One child per geometry, in order, so that a child index is a geometry index. A lone
    // geometry at the body's origin is the body's shape itself: pairs of plain shapes need no
    // compound algorithm, which allocates whenever two compounds start to touch.
    const CPhysGeometry* lone = GetGeometryCount() == 1 ? GetGeometry(0) : nullptr;
    const bool plain = lone && lone->GetPosition() == D3DXVECTOR3() &&
                       lone->GetRotation() == D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < GetGeometryCount(); ++i) {
        const CPhysGeometry* geometry = GetGeometry(i);
        std::unique_ptr<btConvexInternalShape> shape;
        btVector3 half;
        if (geometry->GetKind() == EPhysGeometryKind::BOX) {
            half = ToBt(geometry->GetBoxSize() * 0.5f);
            shape = std::make_unique<btBoxShape>(half);
        } else {
            const btScalar radius = geometry->GetDiameter() * 0.5f;
            half = btVector3(radius, geometry->GetHeight() * 0.5f, radius);
            shape = std::make_unique<btCylinderShape>(half);
        }
        shape->setMargin(ShapeMargin(half));
        if (!plain) {
            const btTransform placement(ToBt(geometry->GetRotation()), ToBt(geometry->GetPosition()));
            m_compound->addChildShape(placement, shape.get());
        }
        m_children.push_back(std::move(shape));
    }
    btCollisionShape* shape = &m_emptyShape;
    if (plain)
        shape = m_children[0].get();
    else if (!m_children.empty())
        shape = m_compound.get();
    m_rigid->setCollisionShape(shape);
    m_builtShapeVersion = m_shapeVersion;
    if (m_inWorld)
        m_world->updateSingleAabb(m_rigid.get());
}

void CBulletBody::ApplyMass(const btVector3& gravity) {
    if (IsAnimated())
        return;
    // Bullet keeps static and moving bodies in different lists: a body whose mass changes
    // leaves the world while it changes.
    const bool wasInWorld = m_inWorld;
    JoinWorld(false);
    if (IsMovable()) {
        btVector3 inertia(0, 0, 0);
        if (GetKind() == EPhysBodyKind::RIGID) {
            const D3DXVECTOR3& diagonal = GetInertiaTensor();
            for (int axis = 0; axis < 3; ++axis) {
                const float value = diagonal[axis];
                inertia[axis] = value > 0.0f && std::isfinite(value) && std::isfinite(1.0f / value) ? value : 0.0f;
            }
        }
        m_rigid->setMassProps(GetMass(), inertia);
    } else {
        m_rigid->setMassProps(0.0f, btVector3(0, 0, 0));
        m_rigid->setLinearVelocity(btVector3(0, 0, 0));
        m_rigid->setAngularVelocity(btVector3(0, 0, 0));
    }
    m_rigid->setGravity(gravity);
    m_rigid->updateInertiaTensor();
    JoinWorld(wasInWorld);
}

void CBulletBody::PushPose() {
    const btTransform transform(ToBt(GetRotation()), ToBt(GetPosition()));
    if (IsAnimated()) {
        // Both transforms alike: Bullet then sees a kinematic body that does not move, so it
        // gives no velocity to what it touches.
        m_rigid->setWorldTransform(transform);
        m_rigid->setInterpolationWorldTransform(transform);
    } else {
        m_rigid->setCenterOfMassTransform(transform);
    }
    if (m_inWorld)
        m_world->updateSingleAabb(m_rigid.get());
}

void CBulletBody::PushVelocity() {
    if (!IsMovable())
        return;
    m_rigid->setLinearVelocity(ToBt(GetVelocity()));
    m_rigid->setAngularVelocity(ToBt(GetAngularVelocity()));
}

void CBulletBody::SyncIn(const btVector3& gravity) {
    const bool wanted = IsActive() && !IsFreePending();
    if (m_activeChanged || wanted != m_inWorld) {
        JoinWorld(wanted);
        m_activeChanged = false;
    }
    if (m_builtShapeVersion != m_shapeVersion)
        RebuildShape();
    if (m_massChanged) {
        ApplyMass(gravity);
        m_massChanged = false;
    }
    if (m_poseChanged) {
        PushPose();
        m_poseChanged = false;
    }
    if (m_velocityChanged) {
        PushVelocity();
        m_velocityChanged = false;
    }
}

void CBulletBody::SyncTerrain() {
    if (!m_terrainObject || m_builtTerrainVersion == m_terrainVersion)
        return;
    m_builtTerrainVersion = m_terrainVersion;
    if (m_terrain.empty()) {
        // Nothing to touch: a point at the body keeps the object out of every pair.
        const btVector3 at = ToBt(GetPosition());
        m_terrainShape.SetTriangles(&m_terrain, at, at);
    } else {
        m_terrainShape.SetTriangles(&m_terrain, ToBt(m_terrainMin), ToBt(m_terrainMax));
    }
    if (m_inWorld)
        m_world->updateSingleAabb(m_terrainObject.get());
}

void CBulletBody::ApplyForces() {
    if (!m_inWorld || !IsMovable())
        return;
    D3DXVECTOR3 force = GetForce(), torque = GetTorque();
    for (int i = 0; i < GetControllerCount(); ++i) {
        force += GetController(i)->GetControllerForce();
        torque += GetController(i)->GetControllerTorque();
    }
    m_rigid->applyCentralForce(ToBt(force));
    m_rigid->applyTorque(ToBt(torque));
}

void CBulletBody::ReadBack() {
    if (!m_inWorld || !IsMovable())
        return;
    const btTransform& transform = m_rigid->getWorldTransform();
    const D3DXVECTOR3 position = ToDx(transform.getOrigin());
    D3DXQUATERNION rotation = ToDx(transform.getRotation());
    const D3DXVECTOR3 velocity = ToDx(m_rigid->getLinearVelocity());
    D3DXVECTOR3 angular = GetKind() == EPhysBodyKind::PARTICLE ? D3DXVECTOR3() : ToDx(m_rigid->getAngularVelocity());
    if (GetKind() == EPhysBodyKind::PARTICLE)
        rotation = GetRotation();
    if (!PhysIsFinite(position) || !PhysNormalizeRotation(rotation, &rotation) || !PhysIsFinite(velocity) ||
        !PhysIsFinite(angular)) {
        // The step blew up for this body (forces beyond float range): it stays where it was, at rest.
        StoreSimulatedState(GetPosition(), GetRotation(), D3DXVECTOR3(), D3DXVECTOR3());
        m_poseChanged = m_velocityChanged = true;
        return;
    }
    StoreSimulatedState(position, rotation, velocity, angular);
}

// Broadphase filter and dispatcher: the collision table, and the terrain objects' one partner.
class CCollisionRules {
public:
    explicit CCollisionRules(const CPhysSimulator* simulator) : m_simulator(simulator) {}

    bool MayCollide(const btCollisionObject* a, const btCollisionObject* b) const {
        const auto* bodyA = static_cast<const CBulletBody*>(a->getUserPointer());
        const auto* bodyB = static_cast<const CBulletBody*>(b->getUserPointer());
        const bool terrainA = a->getUserIndex() == OBJECT_TERRAIN, terrainB = b->getUserIndex() == OBJECT_TERRAIN;
        if (!bodyA || !bodyB || bodyA->IsPending() || bodyB->IsPending() || (terrainA && terrainB))
            return false;
        if (terrainA || terrainB) {
            // Only the body the triangles were gathered for, and only if it can move.
            return bodyA == bodyB && bodyA->IsMovable() && Response(a, b) != 0;
        }
        return (bodyA->IsMovable() || bodyB->IsMovable()) && Response(a, b) != 0;
    }

    int Response(const btCollisionObject* a, const btCollisionObject* b) const {
        return int(m_simulator->GetCollisionResponse(CollisionId(a), CollisionId(b)));
    }

private:
    static int CollisionId(const btCollisionObject* object) {
        if (object->getUserIndex() == OBJECT_TERRAIN)
            return PHYS_TERRAIN_COLLISION_ID;
        return static_cast<const CBulletBody*>(object->getUserPointer())->GetCollisionId();
    }

    const CPhysSimulator* m_simulator;
};

class COverlapFilter : public btOverlapFilterCallback {
public:
    explicit COverlapFilter(const CCollisionRules* rules) : m_rules(rules) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        return m_rules->MayCollide(static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                   static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    }

private:
    const CCollisionRules* m_rules;
};

// The broadphase keeps a pair until the boxes part, so the table is asked again every step here.
class CDispatcher : public btCollisionDispatcher {
public:
    CDispatcher(btCollisionConfiguration* configuration, const CCollisionRules* rules)
        : btCollisionDispatcher(configuration), m_rules(rules) {}

    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        return btCollisionDispatcher::needsCollision(a, b) && m_rules->MayCollide(a, b);
    }
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
        return btCollisionDispatcher::needsResponse(a, b) &&
               (m_rules->Response(a, b) & int(EPhysResponse::IMPULSE)) != 0;
    }

private:
    const CCollisionRules* m_rules;
};

// The world, with the contacts' friction and restitution taken from our materials.
class CWorld : public btDiscreteDynamicsWorld {
public:
    CWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
           btCollisionConfiguration* configuration, const CBulletSimulator* simulator)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_simulator(simulator) {}

    void solveConstraints(btContactSolverInfo& info) override;

private:
    const CBulletSimulator* m_simulator;
};

class CSensorRay : public btCollisionWorld::ClosestRayResultCallback {
public:
    CSensorRay(const btVector3& from, const btVector3& to, const CBulletBody* owner)
        : ClosestRayResultCallback(from, to), m_owner(owner) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* body = static_cast<const CBulletBody*>(object->getUserPointer());
        if (!body || body->IsPending())
            return false;
        // The owner's own terrain, but never the owner itself or another body's terrain.
        if (object->getUserIndex() == OBJECT_TERRAIN)
            return body == m_owner;
        return body != m_owner;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        m_part = result.m_localShapeInfo ? result.m_localShapeInfo->m_shapePart : -1;
        m_index = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    int m_part = -1;
    int m_index = -1;

private:
    const CBulletBody* m_owner;
};

// The solver with its working arrays sized up front. Bullet grows some of them one element at
// a time, so a scene whose contact count creeps up would otherwise allocate in many steps.
class CSolver : public btSequentialImpulseConstraintSolver {
public:
    CSolver(int bodies, int contacts) {
        m_tmpSolverBodyPool.reserve(bodies + 1);
        m_tmpSolverContactConstraintPool.reserve(contacts);
        m_tmpSolverContactFrictionConstraintPool.reserve(contacts);
        m_orderTmpConstraintPool.reserve(contacts);
        m_orderFrictionConstraintPool.reserve(contacts);
    }
};

class CBulletSimulator : public CPhysSimulator {
public:
    CBulletSimulator(const SPhysSizes& sizes, const D3DXVECTOR3& gravity);
    ~CBulletSimulator() override;

    // The friction and restitution of one side of a contact point.
    void SideMaterial(const btCollisionObject* object, int part, int index, float* friction,
                      float* restitution) const;

protected:
    std::unique_ptr<CPhysBody> NewBody(EPhysBodyKind kind, int serial) override;
    void CastSensors() override;
    void Integrate(float seconds) override;
    void CollectContacts(std::vector<SPhysContact>* contacts) override;

private:
    struct STouch {
        int serialA = 0;
        int serialB = 0;        // 0 for the terrain
        btScalar distance = 0;
        const btPersistentManifold* manifold = nullptr;
        int point = 0;
        bool swapped = false;   // A is the manifold's second object
    };

    void SyncBodies();
    void CastSensor(CBulletBody* body, CPhysSensor* sensor, const D3DXMATRIX& transform);
    int MaterialOfSide(const CBulletBody* body, bool terrain, int part, int index) const;
    void MakeContact(const STouch& touch, SPhysContact* contact) const;

    CCollisionRules m_rules;
    COverlapFilter m_filter;
    CPhysBoxTerrainAlgorithm::CreateFunc m_boxTerrain;
    CPhysBoxTerrainAlgorithm::CreateFunc m_terrainBox;
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<CDispatcher> m_dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_broadphase;
    std::unique_ptr<CSolver> m_solver;
    std::unique_ptr<CWorld> m_world;
    btVector3 m_worldGravity;
    std::vector<STouch> m_touches;
};

void CWorld::solveConstraints(btContactSolverInfo& info) {
    btDispatcher* dispatcher = getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            btManifoldPoint& point = manifold->getContactPoint(p);
            float frictionA, restitutionA, frictionB, restitutionB;
            m_simulator->SideMaterial(manifold->getBody0(), point.m_partId0, point.m_index0, &frictionA,
                                      &restitutionA);
            m_simulator->SideMaterial(manifold->getBody1(), point.m_partId1, point.m_index1, &frictionB,
                                      &restitutionB);
            point.m_combinedFriction = frictionA * frictionB;
            point.m_combinedRestitution = restitutionA * restitutionB;
            point.m_combinedRollingFriction = 0;
            point.m_combinedSpinningFriction = 0;
        }
    }
    btDiscreteDynamicsWorld::solveConstraints(info);
}

CBulletSimulator::CBulletSimulator(const SPhysSizes& sizes, const D3DXVECTOR3& gravity)
    : CPhysSimulator(sizes, gravity), m_rules(this), m_filter(&m_rules) {
    InstallCountingAllocator();
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = std::max(4096, sizes.overlappedPairs * 2);
    info.m_defaultMaxCollisionAlgorithmPoolSize = std::max(4096, sizes.overlappedPairs * 2);
    m_configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
    m_dispatcher = std::make_unique<CDispatcher>(m_configuration.get(), &m_rules);
    // Boxes meet the terrain through our own contacts, the costliest pair by far otherwise.
    m_terrainBox.m_swapped = true;
    m_dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CPhysTerrainShape::SHAPE_TYPE, &m_boxTerrain);
    m_dispatcher->registerCollisionCreateFunc(CPhysTerrainShape::SHAPE_TYPE, BOX_SHAPE_PROXYTYPE, &m_terrainBox);
    m_broadphase = std::make_unique<btDbvtBroadphase>();
    m_broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&m_filter);
    // Room for four contact points per pair.
    m_solver = std::make_unique<CSolver>(sizes.rigidBodies + sizes.rigidParticles + sizes.animatedBodies,
                                         std::max(2048, sizes.overlappedPairs * 4));
    m_world = std::make_unique<CWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(), m_configuration.get(),
                                       this);
    m_worldGravity = ToBt(GetGravity());
    m_world->setGravity(m_worldGravity);
    m_touches.reserve(size_t(std::max(sizes.overlappedPairs, 16)));
}

CBulletSimulator::~CBulletSimulator() {
    // The bodies leave the world while it still exists.
    FreeAllBodies();
}

std::unique_ptr<CPhysBody> CBulletSimulator::NewBody(EPhysBodyKind kind, int serial) {
    return std::make_unique<CBulletBody>(this, m_world.get(), kind, serial);
}

void CBulletSimulator::SyncBodies() {
    const btVector3 gravity = ToBt(GetGravity());
    if (gravity != m_worldGravity) {
        m_worldGravity = gravity;
        m_world->setGravity(gravity);
    }
    for (int i = 0; i < GetBodyCount(); ++i)
        static_cast<CBulletBody*>(GetBody(i))->SyncIn(gravity);
}

void CBulletSimulator::CastSensors() {
    SyncBodies();
    for (int i = 0; i < GetBodyCount(); ++i)
        static_cast<CBulletBody*>(GetBody(i))->SyncTerrain();
    for (int i = 0; i < GetBodyCount(); ++i) {
        auto* body = static_cast<CBulletBody*>(GetBody(i));
        if (body->GetSensorCount() == 0)
            continue;
        const bool casting = body->IsInWorld() && !body->IsPending();
        const D3DXMATRIX transform = body->GetTransform();
        for (int s = 0; s < body->GetSensorCount(); ++s) {
            if (casting)
                CastSensor(body, body->GetSensor(s), transform);
            else
                body->GetSensor(s)->ClearDetection();
        }
    }
}

void CBulletSimulator::CastSensor(CBulletBody* body, CPhysSensor* sensor, const D3DXMATRIX& transform) {
    const float length = sensor->GetLineLength();
    if (!(length > 0.0f)) {
        sensor->ClearDetection();
        return;
    }
    const btVector3 from = ToBt(PhysTransformPoint(sensor->GetLinePos(), transform));
    const btVector3 to = from + ToBt(PhysRotate(sensor->GetLineVector(), transform));
    CSensorRay ray(from, to, body);
    m_world->rayTest(from, to, ray);
    if (!ray.hasHit()) {
        sensor->ClearDetection();
        return;
    }
    const auto* hitBody = static_cast<const CBulletBody*>(ray.m_collisionObject->getUserPointer());
    const bool terrain = ray.m_collisionObject->getUserIndex() == OBJECT_TERRAIN;
    btVector3 normal = ray.m_hitNormalWorld;
    if (normal.length2() > 0)
        normal.normalize();
    sensor->SetDetection(length * (1.0f - ray.m_closestHitFraction), ToDx(ray.m_hitPointWorld), ToDx(normal),
                         terrain ? nullptr : const_cast<CBulletBody*>(hitBody),
                         MaterialOfSide(hitBody, terrain, ray.m_part, ray.m_index));
}

int CBulletSimulator::MaterialOfSide(const CBulletBody* body, bool terrain, int part, int index) const {
    if (terrain)
        return part;
    const CPhysGeometry* geometry = body->GetGeometry(index >= 0 ? index : 0);
    return geometry ? geometry->GetMaterialIndex() : 0;
}

void CBulletSimulator::SideMaterial(const btCollisionObject* object, int part, int index, float* friction,
                                    float* restitution) const {
    const auto* body = static_cast<const CBulletBody*>(object->getUserPointer());
    LookUpMaterial(MaterialOfSide(body, object->getUserIndex() == OBJECT_TERRAIN, part, index), friction,
                   restitution);
}

void CBulletSimulator::Integrate(float seconds) {
    // Controllers may have changed poses and velocities since the sensors were cast.
    SyncBodies();
    for (int i = 0; i < GetBodyCount(); ++i)
        static_cast<CBulletBody*>(GetBody(i))->ApplyForces();
    m_world->stepSimulation(seconds, 0, seconds);
    for (int i = 0; i < GetBodyCount(); ++i)
        static_cast<CBulletBody*>(GetBody(i))->ReadBack();
}

void CBulletSimulator::CollectContacts(std::vector<SPhysContact>* contacts) {
    m_touches.clear();
    btDispatcher* dispatcher = m_world->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        if (manifold->getNumContacts() == 0)
            continue;
        const btCollisionObject* object0 = manifold->getBody0();
        const btCollisionObject* object1 = manifold->getBody1();
        if (!(m_rules.Response(object0, object1) & int(EPhysResponse::CALLBACK)) ||
            !m_rules.MayCollide(object0, object1))
            continue;
        const auto* body0 = static_cast<const CBulletBody*>(object0->getUserPointer());
        const auto* body1 = static_cast<const CBulletBody*>(object1->getUserPointer());
        const bool terrain0 = object0->getUserIndex() == OBJECT_TERRAIN;
        const bool terrain1 = object1->getUserIndex() == OBJECT_TERRAIN;

        STouch touch;
        touch.manifold = manifold;
        // The terrain is always B; between two bodies A is the older one.
        touch.swapped = terrain0 || (!terrain1 && body1->GetSerial() < body0->GetSerial());
        touch.serialA = touch.swapped ? body1->GetSerial() : body0->GetSerial();
        touch.serialB = terrain0 || terrain1 ? 0 : (touch.swapped ? body0->GetSerial() : body1->GetSerial());
        touch.distance = manifold->getContactPoint(0).getDistance();
        for (int p = 1; p < manifold->getNumContacts(); ++p) {
            if (manifold->getContactPoint(p).getDistance() < touch.distance) {
                touch.distance = manifold->getContactPoint(p).getDistance();
                touch.point = p;
            }
        }
        if (touch.distance <= TOUCH_DISTANCE)
            m_touches.push_back(touch);
    }

    // One contact per pair, its deepest point, in the order of the bodies' creation.
    std::sort(m_touches.begin(), m_touches.end(), [](const STouch& a, const STouch& b) {
        if (a.serialA != b.serialA)
            return a.serialA < b.serialA;
        if (a.serialB != b.serialB)
            return a.serialB < b.serialB;
        return a.distance < b.distance;
    });
    for (size_t i = 0; i < m_touches.size(); ++i) {
        if (i > 0 && m_touches[i].serialA == m_touches[i - 1].serialA &&
            m_touches[i].serialB == m_touches[i - 1].serialB)
            continue;
        contacts->emplace_back();
        MakeContact(m_touches[i], &contacts->back());
    }
}

void CBulletSimulator::MakeContact(const STouch& touch, SPhysContact* contact) const {
    const btManifoldPoint& point = touch.manifold->getContactPoint(touch.point);
    const btCollisionObject* objectA = touch.swapped ? touch.manifold->getBody1() : touch.manifold->getBody0();
    const btCollisionObject* objectB = touch.swapped ? touch.manifold->getBody0() : touch.manifold->getBody1();
    auto* bodyA = static_cast<CBulletBody*>(objectA->getUserPointer());
    auto* bodyB = static_cast<CBulletBody*>(objectB->getUserPointer());
    const bool terrainB = objectB->getUserIndex() == OBJECT_TERRAIN;
    const int partA = touch.swapped ? point.m_partId1 : point.m_partId0;
    const int indexA = touch.swapped ? point.m_index1 : point.m_index0;
    const int partB = touch.swapped ? point.m_partId0 : point.m_partId1;
    const int indexB = touch.swapped ? point.m_index0 : point.m_index1;
    // Bullet's normal is B's (the second object's), pointing to the first.
    const btVector3 normal = touch.swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;

    contact->bodyA = bodyA;
    contact->bodyB = terrainB ? nullptr : bodyB;
    contact->geometryA = bodyA->GetGeometry(indexA >= 0 ? indexA : 0);
    contact->geometryB = terrainB ? nullptr : bodyB->GetGeometry(indexB >= 0 ? indexB : 0);
    contact->terrainTriangle = terrainB ? indexB : -1;
    contact->materialA = MaterialOfSide(bodyA, false, partA, indexA);
    contact->materialB = MaterialOfSide(bodyB, terrainB, partB, indexB);
    contact->worldContactPointA = ToDx(touch.swapped ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
    contact->worldContactPointB = ToDx(touch.swapped ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
    contact->bodyContactPointA = PhysInverseTransformPoint(contact->worldContactPointA, bodyA->GetTransform());
    contact->bodyContactPointB = terrainB ? contact->worldContactPointB
                                          : PhysInverseTransformPoint(contact->worldContactPointB, bodyB->GetTransform());
    contact->collisionNormal = ToDx(normal);
    contact->depth = std::max(btScalar(0), -point.getDistance());
    D3DXVECTOR3 velocity =
        bodyA->GetVelocityAtPoint(contact->worldContactPointA - bodyA->GetPosition());
    if (!terrainB)
        velocity -= bodyB->GetVelocityAtPoint(contact->worldContactPointB - bodyB->GetPosition());
    contact->relativeVelocity = velocity;
}

}

std::unique_ptr<CPhysSimulator> CPhysSimulator::CreateBullet(const SPhysSizes& sizes, const D3DXVECTOR3& gravity) {
    return std::make_unique<CBulletSimulator>(sizes, gravity);
}

uint64_t CPhysSimulator::GetLibraryAllocationCount() {
    return g_libraryAllocations.load(std::memory_order_relaxed);
}
