// Box-triangle contacts for the terrain: the points and depths of a resting box, clipping to the
// triangle, the normal's side, and the cases without contact.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBoxTriangle.h"

namespace {

struct SResult {
    D3DXVECTOR3 normal;
    std::vector<SPhysBoxTrianglePoint> points;
};

SResult Contacts(const D3DXVECTOR3& centre, const D3DXQUATERNION& rotation, const D3DXVECTOR3& half,
                 const D3DXVECTOR3 (&triangle)[3], float threshold = 0.02f) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &rotation);
    const D3DXVECTOR3 axes[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
    SResult result;
    SPhysBoxTrianglePoint points[PHYS_BOX_TRIANGLE_MAX_POINTS];
    const int count = PhysBoxTriangleContacts(centre, axes, half, triangle, threshold, &result.normal, points);
    result.points.assign(points, points + count);
    return result;
}

const D3DXQUATERNION IDENTITY(0, 0, 0, 1);

TEST(PhysBoxTriangle, BoxOnABigTriangleTouchesWithItsBottomCorners) {
    const D3DXVECTOR3 ground[3] = {{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}};
    const SResult r = Contacts({1, 0, 0.45f}, IDENTITY, {0.5f, 0.5f, 0.5f}, ground);
    ASSERT_EQ(r.points.size(), 4u);
    EXPECT_EQ(r.normal, D3DXVECTOR3(0, 0, 1));
    for (const auto& p : r.points) {
        EXPECT_NEAR(p.depth, -0.05f, 1e-5f) << "sunk by 0.05";
        EXPECT_NEAR(p.pointOnTriangle.z, 0.0f, 1e-5f);
        EXPECT_NEAR(std::abs(p.pointOnTriangle.x - 1.0f), 0.5f, 1e-5f);
        EXPECT_NEAR(std::abs(p.pointOnTriangle.y), 0.5f, 1e-5f);
    }
    // The same triangle wound the other way gives the same normal: it faces the box.
    const D3DXVECTOR3 flipped[3] = {ground[0], ground[2], ground[1]};
    EXPECT_EQ(Contacts({1, 0, 0.45f}, IDENTITY, {0.5f, 0.5f, 0.5f}, flipped).normal, D3DXVECTOR3(0, 0, 1));
    // From below, it faces down.
    EXPECT_EQ(Contacts({1, 0, -0.45f}, IDENTITY, {0.5f, 0.5f, 0.5f}, ground).normal, D3DXVECTOR3(0, 0, -1));
}

TEST(PhysBoxTriangle, PointsAreClippedToTheTriangle) {
    // A small triangle under the middle of a large box: its own corners are the points.
    const D3DXVECTOR3 small[3] = {{0, 0, 0}, {0.2f, 0, 0}, {0, 0.2f, 0}};
    const SResult r = Contacts({0.1f, 0.1f, 0.99f}, IDENTITY, {2, 2, 1}, small);
    ASSERT_EQ(r.points.size(), 3u);
    std::vector<float> xs;
    for (const auto& p : r.points) {
        xs.push_back(p.pointOnTriangle.x);
        EXPECT_NEAR(p.depth, -0.01f, 1e-5f);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 0.0f, 1e-5f);
    EXPECT_NEAR(xs[2], 0.2f, 1e-5f);

    // A box half over a triangle's edge: only the part over the triangle touches.
    const D3DXVECTOR3 half[3] = {{-10, -10, 0}, {0, -10, 0}, {0, 10, 0}};   // x <= 0 only near y = 0
    const SResult edge = Contacts({0, 0, 0.5f}, IDENTITY, {0.5f, 0.5f, 0.5f}, half);
    ASSERT_FALSE(edge.points.empty());
    for (const auto& p : edge.points)
        EXPECT_LE(p.pointOnTriangle.x, 1e-5f);
}

TEST(PhysBoxTriangle, TiltedBoxTouchesWithItsLowestEdge) {
    const D3DXVECTOR3 ground[3] = {{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}};
    D3DXQUATERNION tilt;
    const D3DXVECTOR3 axis(1, 0, 0);
    D3DXQuaternionRotationAxis(&tilt, &axis, 0.7853982f);
    // Resting on an edge: the centre sits half a diagonal up.
    const SResult r = Contacts({0, 0, 0.7f}, tilt, {0.5f, 0.5f, 0.5f}, ground);
    ASSERT_EQ(r.points.size(), 2u);
    for (const auto& p : r.points) {
        EXPECT_NEAR(p.depth, 0.7f - 0.70710678f, 1e-4f);
        EXPECT_NEAR(p.pointOnTriangle.y, 0.0f, 1e-4f);
    }
}

TEST(PhysBoxTriangle, NoContactApartOrOverNothing) {
    const D3DXVECTOR3 ground[3] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    const struct {
        const char* what;
        D3DXVECTOR3 centre;
    } cases[] = {
        {"above the threshold", {0, 0, 0.53f}},
        {"beside the triangle", {3, 0, 0.4f}},
        {"far below", {0, 0, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Contacts(c.centre, IDENTITY, {0.5f, 0.5f, 0.5f}, ground).points.empty());
    }
    // Within the threshold counts, with the gap as a positive depth.
    const SResult near = Contacts({0, -0.3f, 0.51f}, IDENTITY, {0.5f, 0.5f, 0.5f}, ground);
    ASSERT_FALSE(near.points.empty());
    EXPECT_NEAR(near.points[0].depth, 0.01f, 1e-5f);
    // A triangle without area has no plane.
    const D3DXVECTOR3 line[3] = {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    EXPECT_TRUE(Contacts({0, 0, 0.4f}, IDENTITY, {0.5f, 0.5f, 0.5f}, line).points.empty());
}

}  // namespace
