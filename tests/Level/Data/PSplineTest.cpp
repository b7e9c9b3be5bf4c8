#include "Level/Data/PSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Level/Data/PLevelFile.h"
#include "Render/PRenderObject.h"

namespace {

constexpr float PI = 3.141592654f;

// A segment running straight from a to b at an even speed (control points at the thirds).
CPSplineSegmentRecord Straight(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 step = (b - a) / 3.0f;
    return {a, a + step, b - step, b};
}

// A closed polygon of straight segments.
CPLevelSplineRecord Polygon(const std::vector<D3DXVECTOR3>& points) {
    CPLevelSplineRecord record;
    record.name = "path";
    for (std::size_t i = 0; i < points.size(); ++i)
        record.segments.push_back(Straight(points[i], points[(i + 1) % points.size()]));
    return record;
}

// Straight pieces along +x from the origin, of the given lengths.
CPLevelSplineRecord AlongX(const std::vector<float>& lengths) {
    CPLevelSplineRecord record;
    float x = 0.0f;
    for (float length : lengths) {
        record.segments.push_back(Straight(D3DXVECTOR3(x, 0.0f, 0.0f), D3DXVECTOR3(x + length, 0.0f, 0.0f)));
        x += length;
    }
    return record;
}

// A circle of the given radius around the origin made of n straight segments.
CPLevelSplineRecord Ring(float radius, int n) {
    std::vector<D3DXVECTOR3> points;
    for (int i = 0; i < n; ++i) {
        const float angle = 2.0f * PI * static_cast<float>(i) / static_cast<float>(n);
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle), 0.0f);
    }
    return Polygon(points);
}

std::vector<CPLine*> RingNodes(const CPSpline& spline) {
    std::vector<CPLine*> nodes;
    CPLine* node = spline.GetFirstNode();
    do {
        nodes.push_back(node);
        node = node->next;
    } while (node && node != spline.GetFirstNode() && nodes.size() <= spline.GetAllNodes().size());
    return nodes;
}

}

TEST(PSpline, LengthThirtyMakesThreeNodesClosedIntoARing) {
    CPSpline spline;
    EXPECT_TRUE(spline.Build(AlongX({30.0f})));
    EXPECT_NEAR(spline.GetTotalLength(), 30.0f, 1e-4f);
    EXPECT_EQ(spline.GetClassName(), "CPSpline");

    const std::vector<CPLine*> nodes = RingNodes(spline);
    ASSERT_EQ(nodes.size(), 3u);
    const float starts[] = {0.0f, 10.5f, 21.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(nodes[i]->start.x, starts[i], 1e-3f);
        EXPECT_FLOAT_EQ(nodes[i]->distance, starts[i] + 5.25f);
        EXPECT_EQ(nodes[i]->next->previous, nodes[i]);
    }
    // The third ends at 31.5 - 30 along the spline.
    EXPECT_NEAR(nodes[2]->end.x, 1.5f, 1e-3f);
    EXPECT_EQ(nodes[0]->previous, nodes[2]);
    // The node being filled when the samples ran out stays outside the ring.
    EXPECT_EQ(spline.GetAllNodes().size(), 4u);
    EXPECT_EQ(spline.GetCurrentNode(), spline.GetFirstNode());
    EXPECT_EQ(spline.GetSegments()[0].node, nodes[2]);
    // One debug triangle a node.
    auto* strip = dynamic_cast<CPRenderObject*>(spline.GetRepresentation());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetIndexCount(), 9);
}

TEST(PSpline, SegmentsTakeTheNodeOfTheirLastSampleOrOfTheSegmentBefore) {
    // Samples at 0, 10.5, 21 fall in the first segment and 31.5 in the third; the short second
    // one holds none and takes what the first had when the first node was linked.
    CPSpline spline;
    spline.Build(AlongX({30.0f, 1.0f, 30.0f}));
    const std::vector<CPLine*> nodes = RingNodes(spline);
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(spline.GetSegments()[0].node, nodes[2]);
    EXPECT_EQ(spline.GetSegments()[1].node, nodes[0]);
    EXPECT_EQ(spline.GetSegments()[2].node, nodes[5]);
}

TEST(PSpline, PointAtDistanceWrapsAtMostTwiceAndDoesNotClamp) {
    CPSpline spline;
    spline.Build(AlongX({100.0f}));
    ASSERT_NEAR(spline.GetTotalLength(), 100.0f, 1e-4f);
    const struct {
        float distance;
        int segment;
        float x;
    } cases[] = {{-1.0f, 0, 99.0f}, {250.0f, 0, 50.0f}, {50.0f, 0, 50.0f}, {-250.0f, 0, -50.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        D3DXVECTOR3 point;
        D3DXVECTOR3 direction;
        EXPECT_EQ(spline.GetPointAtDistance(c.distance, point, direction), c.segment);
        EXPECT_NEAR(point.x, c.x, 1e-3f);
        // B(t + 0.1) - B(t): a tenth of the segment, not normalised.
        EXPECT_NEAR(direction.x, 10.0f, 1e-3f);
    }
    // More than twice the length beyond the end: no segment answers and nothing is written.
    D3DXVECTOR3 point(7.0f, 7.0f, 7.0f);
    D3DXVECTOR3 direction(7.0f, 7.0f, 7.0f);
    EXPECT_EQ(spline.GetPointAtDistance(350.0f, point, direction), 1);
    EXPECT_EQ(point, D3DXVECTOR3(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(direction, D3DXVECTOR3(7.0f, 7.0f, 7.0f));
}

TEST(PSpline, LengthIsTheArcOfTheSweep) {
    // A quarter-circle-like curve: the polyline through B(0.1) ... B(0.9) is a little shorter
    // than the curve and longer than the chord.
    CPLevelSplineRecord record;
    record.segments.push_back({D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 55.2f, 0), D3DXVECTOR3(44.8f, 100, 0),
                               D3DXVECTOR3(100, 100, 0)});
    CPSpline spline;
    spline.Build(record);
    EXPECT_GT(spline.GetTotalLength(), 141.5f);
    EXPECT_LT(spline.GetTotalLength(), 157.1f);
    EXPECT_NEAR(spline.GetTotalLength(), 156.9f, 0.2f);
}

TEST(PSpline, HeadingAndLineFollowTheDirectionOfTravel) {
    const struct {
        D3DXVECTOR3 direction;
        float heading;
    } cases[] = {{D3DXVECTOR3(1, 0, 0), PI},
                 {D3DXVECTOR3(0, 1, 0), 1.5f * PI},
                 {D3DXVECTOR3(-1, 0, 0), 0.0f},
                 {D3DXVECTOR3(0, -1, 0), 0.5f * PI}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        CPLevelSplineRecord record;
        record.segments.push_back(Straight(D3DXVECTOR3(5, 5, 1), D3DXVECTOR3(5, 5, 1) + c.direction * 40.0f));
        CPSpline spline;
        spline.Build(record);
        const CPLine* node = spline.GetFirstNode();
        EXPECT_NEAR(node->heading, c.heading, 1e-5f);
        // The unit normal points to the right of travel: for +x that is -y.
        const D3DXVECTOR3 right(c.direction.y, -c.direction.x, 0.0f);
        const D3DXVECTOR3 probe = node->start + right * 3.0f;
        EXPECT_NEAR(node->a * probe.x + node->b * probe.y + node->c, 3.0f, 1e-4f);
        EXPECT_NEAR(node->a * node->end.x + node->b * node->end.y + node->c, 0.0f, 1e-4f);
        EXPECT_NEAR(node->centre.x, (node->start.x + node->end.x) * 0.5f, 1e-5f);
        EXPECT_FLOAT_EQ(node->centre.z, 1.0f);
    }
}

TEST(PSpline, ClosestPointGivesTheSideOfTheNodeAndStepsByOffset) {
    // A 100 x 100 square run counter-clockwise: the first side runs along +x at y = 0.
    CPSpline spline;
    spline.Build(Polygon({D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 0, 0), D3DXVECTOR3(100, 100, 0),
                          D3DXVECTOR3(0, 100, 0)}));
    const std::vector<CPLine*> nodes = RingNodes(spline);
    ASSERT_GT(nodes.size(), 10u);
    // The point at x = 37 lies in node 3 (31.5 to 42 along x).
    const struct {
        float y;
        int offset;
        CPLine* want;
        float side;
    } cases[] = {{-2.0f, 0, nodes[3], 2.0f},
                 {2.0f, 0, nodes[3], -2.0f},
                 {-2.0f, 2, nodes[1], 2.0f},
                 {-2.0f, -2, nodes[5], 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " " << c.offset);
        CPLine* node = nodes[2];
        float range = 20.0f;
        const float heading = spline.GetClosestPoint(D3DXVECTOR3(37.0f, c.y, 0.0f), range, c.offset, node);
        EXPECT_EQ(node, c.want);
        EXPECT_EQ(spline.GetCurrentNode(), c.want);
        EXPECT_FLOAT_EQ(heading, c.want->heading);
        EXPECT_NEAR(range, c.side, 1e-4f);
    }
}

TEST(PSpline, ClosestPointIgnoresEndsCloserThanOneUnit) {
    // Along +x, nodes join at 0, 10.5, 21, ... A point just behind the joint at 21 lies in the
    // node before it; only when that node's end is at least 1 unit away does a walker see it.
    const struct {
        float behindJoint;
        int want;
    } cases[] = {{0.5f, 2}, {1.5f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behindJoint);
        CPSpline spline;
        spline.Build(AlongX({100.0f}));
        const std::vector<CPLine*> nodes = RingNodes(spline);
        CPLine* node = nodes[2];
        float range = 5.0f;
        spline.GetClosestPoint(D3DXVECTOR3(21.0f - c.behindJoint, 0.0f, 0.0f), range, 0, node);
        EXPECT_EQ(node, nodes[static_cast<std::size_t>(c.want)]);
    }
}

TEST(PSpline, ClosestPointFollowsACarAroundTheRing) {
    // From the previous answer, each new position must give the node whose centre is nearest,
    // as a search over every node would.
    CPSpline spline;
    spline.Build(Ring(200.0f, 64));
    const std::vector<CPLine*> nodes = RingNodes(spline);
    CPLine* node = spline.GetFirstNode();
    for (int step = 0; step < 1000; ++step) {
        const float angle = 2.0f * PI * static_cast<float>(step) / 400.0f;
        const D3DXVECTOR3 car(203.0f * std::cos(angle), 203.0f * std::sin(angle), 0.0f);
        float range = 40.0f;
        spline.GetClosestPoint(car, range, 0, node);
        CPLine* nearest = nodes[0];
        for (CPLine* candidate : nodes) {
            const D3DXVECTOR3 d = candidate->centre - car;
            const D3DXVECTOR3 e = nearest->centre - car;
            if (d.x * d.x + d.y * d.y < e.x * e.x + e.y * e.y)
                nearest = candidate;
        }
        ASSERT_EQ(node, nearest) << "step " << step;
        // Outside the circle while running counter-clockwise is the right-hand side.
        EXPECT_GT(range, 0.0f);
    }
}

TEST(PSpline, FindDistanceTakesTheNearestSampleAtLeastOneUnitAway) {
    CPSpline spline;
    spline.Build(AlongX({100.0f}));
    const struct {
        D3DXVECTOR3 point;
        float halfSize;
        float want;
    } cases[] = {// Samples 39.5, 40 and 40.5 all truncate to 9: the first of them wins.
                 {D3DXVECTOR3(40.2f, 3.0f, 0.0f), 10.0f, 39.5f},
                 {D3DXVECTOR3(40.0f, 0.0f, 0.0f), 10.0f, 39.0f},     // 39.5 to 40.5 are under 1 unit
                 {D3DXVECTOR3(40.0f, 30.0f, 0.0f), 10.0f, 0.0f},   // no sample in the square
                 {D3DXVECTOR3(-40.0f, 0.0f, 0.0f), 10.0f, 0.0f}};
    for (const auto& c : cases) {
        float distance = -1.0f;
        spline.FindDistance(c.point, distance, c.halfSize);
        EXPECT_FLOAT_EQ(distance, c.want);
    }
}

TEST(PSpline, FitToTerrainMovesPointsButNotTheBox) {
    CPLevelSplineRecord record = AlongX({30.0f});
    CPSpline spline;
    spline.Build(record);
    const D3DXVECTOR3 boxMin = spline.GetFirstNode()->boxMin;
    spline.FitToTerrain([](float x, float y) { return 0.5f * x + y + 2.0f; });
    for (const std::unique_ptr<CPLine>& line : spline.GetAllNodes()) {
        EXPECT_FLOAT_EQ(line->start.z, 0.5f * line->start.x + line->start.y + 2.0f);
        EXPECT_FLOAT_EQ(line->end.z, 0.5f * line->end.x + line->end.y + 2.0f);
        EXPECT_FLOAT_EQ(line->centre.z, 0.5f * line->centre.x + line->centre.y + 2.0f);
    }
    EXPECT_EQ(spline.GetFirstNode()->boxMin, boxMin);
}

TEST(PSpline, RoundingPastTheLastSegmentUsesTheLastSegment) {
    // These lengths add up so that the end of the last node, at exactly the total length, is
    // found beyond the last segment when the lengths are taken off one by one.
    CPSpline spline;
    spline.Build(AlongX({40705.9844f, 0.00224257191f, 60.7689705f, 41.2417755f, 0.228767619f, 87942.75f}));
    const std::vector<CPLine*> nodes = RingNodes(spline);
    ASSERT_GT(nodes.size(), 12000u);
    for (CPLine* node : nodes) {
        if (node == nodes.back())
            continue;
        ASSERT_NEAR(node->end.x - node->start.x, 10.5f, 0.1f) << "node at " << node->distance;
    }
    EXPECT_NEAR(nodes.back()->end.x, spline.GetTotalLength(), 0.1f);
}

TEST(PSpline, UnusableSplinesKeepOnlyTheirFirstNode) {
    CPLevelSplineRecord vertical;
    vertical.segments.push_back(Straight(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 50)));
    const struct {
        const char* what;
        CPLevelSplineRecord record;
        bool isBuilt;
    } cases[] = {
        {"no segments", CPLevelSplineRecord(), true},
        {"vertical: no extent in the plane", vertical, true},
        {"infinite", AlongX({3e38f, 3e38f}), false},
        {"too long", AlongX({300000.0f}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPSpline spline;
        EXPECT_EQ(spline.Build(c.record), c.isBuilt);
        EXPECT_FALSE(spline.HasRing());
        CPLine* node = spline.GetFirstNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->next, nullptr);
        // A query on it answers with the node itself and does not walk off it.
        float range = 20.0f;
        spline.GetClosestPoint(D3DXVECTOR3(1, 1, 1), range, 3, node);
        EXPECT_EQ(node, spline.GetFirstNode());
        float distance = -1.0f;
        spline.FindDistance(D3DXVECTOR3(1, 1, 1), distance, 10.0f);
    }
}
