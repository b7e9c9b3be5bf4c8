/*
 * Supplies a terrain of world-space triangles to Bullet and collides boxes against it, turning
 * box-triangle contacts into at most four manifold points per pass. The terrain shape holds a
 * pointer to a triangle vector plus fixed world bounds, and each SetTriangles call bumps a
 * generation counter. The box-terrain algorithm caches the box pose and terrain generation of its
 * last pass and skips recomputation while neither changes. It uses a manifold either passed in at
 * construction or created on first processCollision; only the created one is refreshed, reported
 * and released by this code.
 */
#include "Platform/Physics/PhysBulletTerrain.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include "Platform/Physics/PhysBoxTriangle.h"

namespace {

btVector3 ToBt(const D3DXVECTOR3& v) {
    return btVector3(v.x, v.y, v.z);
}

D3DXVECTOR3 ToDx(const btVector3& v) {
    return D3DXVECTOR3(v.x(), v.y(), v.z());
}

// Origin movement is compared squared against the squared limit to avoid a square root; each of
// the nine basis entries must also change by at most the limit.
bool IsStill(const btTransform& now, const btTransform& then) {
    const btScalar limit = CPhysBoxTerrainAlgorithm::STILL_DISTANCE;
    if ((now.getOrigin() - then.getOrigin()).length2() > limit * limit)
        return false;
    for (int row = 0; row < 3; ++row) {
        const btVector3 change = now.getBasis()[row] - then.getBasis()[row];
        if (btFabs(change.x()) > limit || btFabs(change.y()) > limit || btFabs(change.z()) > limit)
            return false;
    }
    return true;
}

// A contact point of the box with one terrain triangle.
struct SFound {
    D3DXVECTOR3 point;   // on the triangle
    D3DXVECTOR3 normal;
    // Smaller is deeper; Keep and ChooseFour both rank points this way.
    float depth;
    // Points into the terrain's vector, so it is only read within the processCollision pass that
    // made it.
    const CPhysBody::STerrainTriangle* triangle;
};

// Room for the points of every triangle under one box; once full, a deeper point replaces the
// shallowest.
constexpr int MAX_FOUND = 64;

// Appends while there is room; once all 64 slots are full, the slot with the largest depth is
// found and replaced only if the new point is strictly deeper, so ties keep the older point.
void Keep(SFound* found, int* count, const SFound& point) {
    if (*count < MAX_FOUND) {
        found[(*count)++] = point;
        return;
    }
    int shallowest = 0;
    for (int i = 1; i < MAX_FOUND; ++i) {
        if (found[i].depth > found[shallowest].depth)
            shallowest = i;
    }
    if (point.depth < found[shallowest].depth)
        found[shallowest] = point;
}

// The cross product's length is twice the triangle's area and is zero for collinear points; only
// relative sizes are compared, so the halving is skipped.
float TwiceArea(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    const D3DXVECTOR3 u = b - a, v = c - a;
    const D3DXVECTOR3 w(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    return std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
}

// The points a manifold of four keeps best: the deepest, the one farthest from it, the one
// making the largest triangle with them, and the one adding the most area to that triangle.
// The manifold would make the same kind of choice itself, point by point; choosing here spares
// it the points that would not stay.
int ChooseFour(const SFound* found, int count, int chosen[4]) {
    // With four or fewer points, all are kept in their found order.
    if (count <= 4) {
        for (int i = 0; i < count; ++i)
            chosen[i] = i;
        return count;
    }
    // The first point with the smallest depth wins ties.
    int a = 0;
    for (int i = 1; i < count; ++i) {
        if (found[i].depth < found[a].depth)
            a = i;
    }
    // Starts at an index other than a; since every squared distance beats -1, the loop always sets
    // b because count is at least five here.
    int b = a == 0 ? 1 : 0;
    float best = -1.0f;
    for (int i = 0; i < count; ++i) {
        const D3DXVECTOR3 d = found[i].point - found[a].point;
        const float square = d.x * d.x + d.y * d.y + d.z * d.z;
        if (i != a && square > best)
            best = square, b = i;
    }
    int c = -1;
    best = -1.0f;
    for (int i = 0; i < count; ++i) {
        const float area = TwiceArea(found[a].point, found[b].point, found[i].point);
        if (i != a && i != b && area > best)
            best = area, c = i;
    }
    // For p inside triangle abc and in its plane, the three sub-areas sum to abc's own area;
    // outside, the sum grows. With a=(0,0,0), b=(2,0,0), c=(0,2,0), p=(0.5,0.5,0) sums to 4, while
    // p=(2,2,0) sums to 12 and is chosen.
    int d = -1;
    best = -1.0f;
    for (int i = 0; i < count; ++i) {
        if (i == a || i == b || i == c)
            continue;
        const D3DXVECTOR3& p = found[i].point;
        const float area = TwiceArea(found[a].point, found[b].point, p) + TwiceArea(found[b].point, found[c].point, p) +
                           TwiceArea(found[c].point, found[a].point, p);
        if (area > best)
            best = area, d = i;
    }
    chosen[0] = a, chosen[1] = b, chosen[2] = c, chosen[3] = d;
    return 4;
}

}

// --- Terrain shape

void CPhysTerrainShape::SetTriangles(const std::vector<CPhysBody::STerrainTriangle>* triangles, const btVector3& min,
                                     const btVector3& max) {
    // Keeps the pointer, not a copy, so the vector must outlive its use here; the generation bump
    // makes every algorithm's cached contacts recompute on its next pass.
    m_triangles = triangles;
    ++m_generation;
    m_min = min;
    m_max = max;
}

// Each triangle's own bounds are tested against the query box, so cost grows with the whole
// triangle count; material and index go out as part id and triangle index.
void CPhysTerrainShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                            const btVector3& aabbMax) const {
    if (!m_triangles)
        return;
    for (const CPhysBody::STerrainTriangle& triangle : *m_triangles) {
        btVector3 corners[3] = {ToBt(triangle.corners[0]), ToBt(triangle.corners[1]), ToBt(triangle.corners[2])};
        btVector3 min = corners[0], max = corners[0];
        min.setMin(corners[1]), min.setMin(corners[2]);
        max.setMax(corners[1]), max.setMax(corners[2]);
        if (TestAabbAgainstAabb2(min, max, aabbMin, aabbMax))
            callback->processTriangle(corners, triangle.material, triangle.index);
    }
}

// The transform is ignored because the triangles and bounds are already in world space; the bounds
// are only widened by the margin.
void CPhysTerrainShape::getAabb(const btTransform& transform, btVector3& aabbMin, btVector3& aabbMax) const {
    (void)transform;
    const btVector3 margin(getMargin(), getMargin(), getMargin());
    aabbMin = m_min - margin;
    aabbMax = m_max + margin;
}

// Zero inertia, as the terrain is not meant to be moved by collisions.
void CPhysTerrainShape::calculateLocalInertia(btScalar mass, btVector3& inertia) const {
    (void)mass;
    inertia.setZero();
}

// --- Box against terrain

CPhysBoxTerrainAlgorithm::CPhysBoxTerrainAlgorithm(btPersistentManifold* manifold,
                                                   const btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0Wrap,
                                                   const btCollisionObjectWrapper* body1Wrap, bool isSwapped)
    : btActivatingCollisionAlgorithm(info, body0Wrap, body1Wrap), m_manifold(manifold), m_isSwapped(isSwapped) {}

// A manifold passed in at construction belongs to its caller, so only one created here is
// released.
CPhysBoxTerrainAlgorithm::~CPhysBoxTerrainAlgorithm() {
    if (m_ownsManifold && m_manifold)
        m_dispatcher->releaseManifold(m_manifold);
}

void CPhysBoxTerrainAlgorithm::processCollision(const btCollisionObjectWrapper* body0Wrap,
                                                const btCollisionObjectWrapper* body1Wrap,
                                                const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) {
    (void)dispatchInfo;
    const btCollisionObjectWrapper* boxWrap = m_isSwapped ? body1Wrap : body0Wrap;
    const btCollisionObjectWrapper* terrainWrap = m_isSwapped ? body0Wrap : body1Wrap;
    const btCollisionObject* terrainObject = terrainWrap->getCollisionObject();
    // Created on first use and owned from then on.
    if (!m_manifold) {
        m_manifold = m_dispatcher->getNewManifold(boxWrap->getCollisionObject(), terrainObject);
        m_ownsManifold = true;
    }
    resultOut->setPersistentManifold(m_manifold);

    const auto* terrain = static_cast<const CPhysTerrainShape*>(terrainWrap->getCollisionShape());
    const btTransform& transform = boxWrap->getWorldTransform();
    // Same terrain and a box that has barely moved keep the points already in the manifold; a
    // borrowed manifold is left for its owner to refresh.
    if (m_hasMade && m_madeGeneration == terrain->GetGeneration() && IsStill(transform, m_madeAt)) {
        if (m_ownsManifold)
            resultOut->refreshContactPoints();
        return;
    }
    // Recorded before the search, so the next pass compares against this pose even when no
    // triangle touches.
    m_hasMade = true;
    m_madeGeneration = terrain->GetGeneration();
    m_madeAt = transform;

    const std::vector<CPhysBody::STerrainTriangle>* triangles = terrain->GetTriangles();
    if (triangles && !triangles->empty()) {
        const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
        // Widening the box bounds by the breaking threshold lets triangles that are just apart
        // still give points the manifold would keep.
        const btScalar threshold = m_manifold->getContactBreakingThreshold();
        btVector3 boxMin, boxMax;
        box->getAabb(transform, boxMin, boxMax);
        const btVector3 grow(threshold, threshold, threshold);
        const D3DXVECTOR3 low = ToDx(boxMin - grow), high = ToDx(boxMax + grow);
        const btMatrix3x3& basis = transform.getBasis();
        // The basis columns are the box's local axes in world space.
        const D3DXVECTOR3 axes[3] = {ToDx(basis.getColumn(0)), ToDx(basis.getColumn(1)), ToDx(basis.getColumn(2))};
        const D3DXVECTOR3 centre = ToDx(transform.getOrigin());
        const D3DXVECTOR3 half = ToDx(box->getHalfExtentsWithMargin());
        // The points go in as the manifold's bodies are ordered, the terrain's identifiers on
        // the result's side of the terrain.
        const bool isTerrainB = m_manifold->getBody1() == terrainObject;
        const bool isTerrainResultA = resultOut->getBody0Internal() == terrainObject;

        SFound found[MAX_FOUND];
        int foundCount = 0;
        for (const CPhysBody::STerrainTriangle& triangle : *triangles) {
            const D3DXVECTOR3* c = triangle.corners;
            // Per-axis bounds rejection before the costlier box-triangle test.
            if (std::max(c[0].x, std::max(c[1].x, c[2].x)) < low.x ||
                std::min(c[0].x, std::min(c[1].x, c[2].x)) > high.x ||
                std::max(c[0].y, std::max(c[1].y, c[2].y)) < low.y ||
                std::min(c[0].y, std::min(c[1].y, c[2].y)) > high.y ||
                std::max(c[0].z, std::max(c[1].z, c[2].z)) < low.z ||
                std::min(c[0].z, std::min(c[1].z, c[2].z)) > high.z)
                continue;
            D3DXVECTOR3 normal;
            SPhysBoxTrianglePoint points[PHYS_BOX_TRIANGLE_MAX_POINTS];
            // Returns how many entries of points it filled and writes one normal shared by them.
            const int count = PhysBoxTriangleContacts(centre, axes, half, c, threshold, &normal, points);
            for (int i = 0; i < count; ++i)
                Keep(found, &foundCount, {points[i].pointOnTriangle, normal, points[i].depth, &triangle});
        }
        int chosen[4];
        const int chosenCount = ChooseFour(found, foundCount, chosen);
        for (int k = 0; k < chosenCount; ++k) {
            const SFound& point = found[chosen[k]];
            // Identifiers are set before each point is added, so each point carries its own
            // triangle's material and index.
            if (isTerrainResultA)
                resultOut->setShapeIdentifiersA(point.triangle->material, point.triangle->index);
            else
                resultOut->setShapeIdentifiersB(point.triangle->material, point.triangle->index);
            const btVector3 n = ToBt(point.normal);
            const btVector3 onTerrain = ToBt(point.point);
            // addContactPoint takes the normal on body B and a point on B; when the terrain is A,
            // the normal is flipped and the point is moved along it by depth to lie on the box's
            // side.
            if (isTerrainB)
                resultOut->addContactPoint(n, onTerrain, point.depth);
            else
                resultOut->addContactPoint(-n, onTerrain + n * point.depth, point.depth);
        }
    }
    // Drops manifold points that have drifted beyond the breaking threshold, also when this pass
    // found nothing.
    if (m_ownsManifold)
        resultOut->refreshContactPoints();
}

btScalar CPhysBoxTerrainAlgorithm::calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1,
                                                         const btDispatcherInfo& dispatchInfo,
                                                         btManifoldResult* resultOut) {
    (void)body0, (void)body1, (void)dispatchInfo, (void)resultOut;
    // Returning 1 reports no impact within the step, so this pair gets no continuous collision
    // handling.
    return btScalar(1);
}

void CPhysBoxTerrainAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
    // A borrowed manifold is reported by its owner, not here.
    if (m_manifold && m_ownsManifold)
        manifolds.push_back(m_manifold);
}

btCollisionAlgorithm* CPhysBoxTerrainAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap) {
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CPhysBoxTerrainAlgorithm));
    // The object is built in memory from the dispatcher's algorithm pool; m_swapped lets one class
    // serve both body orders.
    return new (memory) CPhysBoxTerrainAlgorithm(info.m_manifold, info, body0Wrap, body1Wrap, m_swapped);
}
