#pragma once
// Private to the Bullet simulator (PhysBulletSimulator.cpp): the terrain shape each body
// collides with, and the collision algorithm for boxes against it.
#include <vector>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>

#include "Platform/Physics/PhysBody.h"

class btPersistentManifold;

// The triangles one body collides with in this step, in world space. Triangles go to Bullet
// with the material as part number and the query's triangle index as triangle index, so that
// contact points kept from an earlier step still name the right triangle.
//
// Its type is one no Bullet code treats specially, so every algorithm not registered for it
// takes the generic concave path through processAllTriangles. (The custom concave type will
// not do: Bullet 3 takes it for its signed-distance-field shape in the convex-concave
// algorithm.)
class CPhysTerrainShape : public btConcaveShape {
public:
    static constexpr int SHAPE_TYPE = FAST_CONCAVE_MESH_PROXYTYPE;

    CPhysTerrainShape() { m_shapeType = SHAPE_TYPE; }

    // Hands over new triangles; the generation counts the changes.
    void SetTriangles(const std::vector<CPhysBody::STerrainTriangle>* triangles, const btVector3& min,
                      const btVector3& max);
    const std::vector<CPhysBody::STerrainTriangle>* GetTriangles() const { return m_triangles; }
    int GetGeneration() const { return m_generation; }

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override;
    // The object sits at the identity: the box is the triangles' own.
    void getAabb(const btTransform& transform, btVector3& aabbMin, btVector3& aabbMax) const override;
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override;
    void setLocalScaling(const btVector3& scaling) override { (void)scaling; }
    const btVector3& getLocalScaling() const override { return m_scaling; }
    const char* getName() const override { return "QuellrunTerrain"; }

private:
    const std::vector<CPhysBody::STerrainTriangle>* m_triangles = nullptr;
    int m_generation = 0;
    btVector3 m_min = btVector3(0, 0, 0);
    btVector3 m_max = btVector3(0, 0, 0);
    btVector3 m_scaling = btVector3(1, 1, 1);
};

// A box against its body's terrain, without Bullet's general convex-triangle tests: the
// contacts of each nearby triangle come from PhysBoxTriangleContacts (the triangle's own normal,
// the box face clipped to the triangle); the four that span the most go into one persistent
// manifold per box. Boxes that are parts of a compound get one each through the compound
// algorithm.
//
// A box that has not moved (STILL_DISTANCE) since its contacts were made, over the same
// triangles, keeps them: the manifold only refreshes their depths. Loose objects lying on the
// road cost next to nothing that way, while they stay in the simulation.
class CPhysBoxTerrainAlgorithm : public btActivatingCollisionAlgorithm {
public:
    CPhysBoxTerrainAlgorithm(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& info,
                             const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap,
                             bool isSwapped);
    ~CPhysBoxTerrainAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1,
                                   const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override;
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    // Registered for (box, terrain) unswapped and (terrain, box) swapped.
    struct CreateFunc : public btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* body0Wrap,
                                                       const btCollisionObjectWrapper* body1Wrap) override;
    };

    // How far a box may have moved or turned (in any element of its rotation) and still count
    // as not moved.
    static constexpr btScalar STILL_DISTANCE = btScalar(1e-4);

private:
    btPersistentManifold* m_manifold;
    bool m_ownsManifold = false;
    bool m_isSwapped;   // body 0 is the terrain
    bool m_hasMade = false;
    int m_madeGeneration = 0;
    btTransform m_madeAt;   // the box's transform when its contacts were last made
};
