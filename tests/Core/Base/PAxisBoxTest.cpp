/*
 * Tests an axis-aligned box's building, merging, containment, sphere and segment tests, and its
 * stretch along the shadow projection. MakeBox sets min and max and then calls Recompute, so
 * centre and half extent match the corners before each check. The cases read results from the
 * public fields min, max, centre and halfExtent. One test changes the global g_shadowMatrix and
 * puts the saved value back at its end.
 */
#include "Core/Base/PAxisBox.h"

#include <gtest/gtest.h>

#include "Core/Base/PBoundingBox.h"
#include "Platform/Math/D3DXMath.h"

namespace {

// Without Recompute, centre and halfExtent would keep their old values, and the comparisons
// against real boxes would fail.
CPAxisBox MakeBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max) {
    CPAxisBox box;
    box.min = min;
    box.max = max;
    box.Recompute();
    return box;
}

}  // namespace

TEST(PAxisBox, SetFromBoxesUnitesWorldExtents) {
    std::vector<CPBoundingBox> boxes;
    // As the expected values show, the two arguments are a centre and a half extent. The first box
    // spans -1..1 on every axis, and the second spans x 4..6 and y -2..2.
    boxes.emplace_back(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1));
    boxes.emplace_back(D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(1, 2, 1));
    for (auto& b : boxes)
        b.Update();
    CPAxisBox box;
    box.SetFromBoxes(boxes);
    // The union of the two boxes is x -1..6, y -2..2, z -1..1, which gives centre (2.5,0,0) and
    // half extent (3.5,2,1).
    EXPECT_EQ(box.min, D3DXVECTOR3(-1, -2, -1));
    EXPECT_EQ(box.max, D3DXVECTOR3(6, 2, 1));
    EXPECT_EQ(box.centre, D3DXVECTOR3(2.5f, 0, 0));
    EXPECT_EQ(box.halfExtent, D3DXVECTOR3(3.5f, 2, 1));
}

TEST(PAxisBox, EmptyListThenMergeGivesExactlyTheOtherBox) {
    CPAxisBox box = MakeBox({9, 9, 9}, {9, 9, 9});
    box.SetFromBoxes({});
    // An empty list leaves min above max, so that any later merge or include yields exactly the
    // other box.
    EXPECT_EQ(box.min, D3DXVECTOR3(1000000, 1000000, 1000000));
    EXPECT_EQ(box.max, D3DXVECTOR3(-1000000, -1000000, -1000000));
    EXPECT_EQ(box.centre, D3DXVECTOR3(9, 9, 9));   // left as it was

    const CPAxisBox real = MakeBox({-1, 2, 3}, {4, 5, 6});
    CPAxisBox merged = box;
    merged.Merge(real);
    CPAxisBox included = box;
    included.Include(real);
    for (const CPAxisBox* b : {&merged, &included}) {
        EXPECT_EQ(b->min, real.min);
        EXPECT_EQ(b->max, real.max);
        EXPECT_EQ(b->centre, real.centre);
        EXPECT_EQ(b->halfExtent, real.halfExtent);
    }
}

TEST(PAxisBox, ContainsIsStrictAndSphereTouchCounts) {
    const CPAxisBox box = MakeBox({-1, -1, -1}, {1, 1, 1});
    EXPECT_TRUE(box.Contains({0.5f, 0.5f, 0.5f}));
    // A point on a face is outside, because Contains is strict.
    EXPECT_FALSE(box.Contains({1, 0, 0}));
    EXPECT_FALSE(box.Contains({0, 0, -2}));

    const struct { D3DXVECTOR3 centre; float radius; bool want; } spheres[] = {
        {{0, 0, 0}, 0.1f, true},     // inside
        {{3, 0, 0}, 2.0f, true},     // touching a face
        {{3, 0, 0}, 1.9f, false},
        {{2, 2, 1}, 1.5f, true},     // near an edge: sqrt 2 away
        {{2, 2, 1}, 1.4f, false},
    };
    for (const auto& s : spheres) {
        SCOPED_TRACE(s.radius);
        EXPECT_EQ(box.IntersectsSphere(s.centre, s.radius), s.want);
    }
}

TEST(PAxisBox, SegmentTest) {
    const CPAxisBox box = MakeBox({-1, -1, -1}, {1, 1, 1});
    const float diag = 0.70710678f;
    const struct {
        const char* name;
        D3DXVECTOR3 start;
        D3DXVECTOR3 direction;
        float length;
        bool want;
    } cases[] = {
        {"through the middle", {-5, 0, 0}, {1, 0, 0}, 10, true},
        {"stops short", {-5, 0, 0}, {1, 0, 0}, 3.9f, false},
        {"ends on the face", {-5, 0, 0}, {1, 0, 0}, 4, true},
        {"parallel beside", {-5, 2, 0}, {1, 0, 0}, 10, false},
        {"diagonal missing the corner", {2.5f, 0, 0}, {-diag, diag, 0}, 10, false},
        {"diagonal through", {1.5f, 0, 0}, {-diag, diag, 0}, 10, true},
        {"zero length inside", {0.5f, 0, 0}, {1, 0, 0}, 0, true},
        {"zero length on surface", {1, 0, 0}, {1, 0, 0}, 0, true},
        {"zero length outside", {1.5f, 0, 0}, {1, 0, 0}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.IntersectsSegment(c.start, c.direction, c.length), c.want);
    }
}

TEST(PAxisBox, ExtendByShadowReachesThePlaneAndIgnoresAMissingMatrix) {
    const D3DXMATRIX saved = g_shadowMatrix;

    g_shadowMatrix = D3DXMATRIX();   // no level yet: all zeros
    CPAxisBox box = MakeBox({0, 0, 2}, {1, 1, 3});
    box.ExtendByShadow();
    EXPECT_EQ(box.min, D3DXVECTOR3(0, 0, 2));
    EXPECT_EQ(box.max, D3DXVECTOR3(1, 1, 3));

    const D3DXVECTOR4 light(0, 0, 1, 0);
    const D3DXPLANE plane(0, 0, -1, 0.5f);
    // The light points along z and the plane is z=0.5, so the box's shadow lands at z=0.5 and x
    // and y do not change.
    D3DXMatrixShadow(&g_shadowMatrix, &light, &plane);
    box.ExtendByShadow();
    EXPECT_NEAR(box.min.z, 0.5f, 1e-5f);
    EXPECT_EQ(box.max, D3DXVECTOR3(1, 1, 3));
    EXPECT_NEAR(box.min.x, 0.0f, 1e-5f);
    EXPECT_NEAR(box.min.y, 0.0f, 1e-5f);
    // Half extent and centre are the caller's to recompute.
    EXPECT_EQ(box.centre, D3DXVECTOR3(0.5f, 0.5f, 2.5f));

    // Restoring the matrix keeps other tests from seeing this test's projection.
    g_shadowMatrix = saved;
}
