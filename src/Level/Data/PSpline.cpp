/*
 * Builds a track spline from a level record of cubic Bézier segments. It measures each segment,
 * cuts the whole length into nodes of 10.5 units that are linked into a closed ring of CPLine, and
 * draws each node as a degenerate triangle in a debug render strip. Locate maps a distance along
 * the spline to a segment, and a linear parameter within that segment gives the point.
 * GetClosestPoint walks the ring from a caller's node to find the nearest node and the side of it
 * that a point lies on; FindDistance samples the whole spline instead. Build must run before the
 * queries, and a rebuild frees the earlier nodes.
 */
#include "Level/Data/PSpline.h"

#include <cmath>
#include <cstdint>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PLog.h"
#include "Level/Data/PLevelFile.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRenderObject.h"
#include "Render/PVertex.h"

namespace {

// Half of a node's 10.5-unit length; a node's distance is its midpoint, d + 5.25.
constexpr float HALF_NODE = 5.25f;
// Parameter step used both to measure a segment by chords and to look ahead for a direction.
constexpr float SWEEP_STEP = 0.1f;
// FindDistance samples the spline every half unit of length.
constexpr float SAMPLE_STEP = 0.5f;
constexpr int DEBUG_LAYER_KEY = 10;

float Length3(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Only x and y are used: nodes and query points are compared in the ground plane.
float PlanarDistanceSq(const D3DXVECTOR3& p, const D3DXVECTOR3& q) {
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    return dx * dx + dy * dy;
}

float DistanceSq3(const D3DXVECTOR3& p, const D3DXVECTOR3& q) {
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    const float dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

// Axis-aligned square of half-size halfSize around p in x and y; z is not tested. With p at (0,0)
// and halfSize 5, q at (5,-5) passes and (5.1,0) does not.
bool IsInSquare(const D3DXVECTOR3& p, const D3DXVECTOR3& q, float halfSize) {
    return p.x + halfSize >= q.x && p.x - halfSize <= q.x && p.y + halfSize >= q.y && p.y - halfSize <= q.y;
}

// The squared 3D distance truncated to an integer, 0 outside the square. Kept as a float so a
// far point cannot overflow an int; the truncation is what makes anything under 1 unit count
// as 0.
float TruncatedDistanceSq(const D3DXVECTOR3& p, const D3DXVECTOR3& q, float halfSize) {
    if (!IsInSquare(p, q, halfSize))
        return 0.0f;
    const float squared = DistanceSq3(p, q);
    return squared >= 1.0f ? std::trunc(squared) : 0.0f;
}

bool IsNear(const D3DXVECTOR3& p, const D3DXVECTOR3& q, float halfSize) {
    return TruncatedDistanceSq(p, q, halfSize) != 0.0f;
}

// Sums chords of the curve at t = 0.1, 0.2 and so on; the final chord to p3 covers whatever the
// float steps leave short of t = 1. A segment whose four points lie in order on the x axis from 0
// to 10 gives 10.
float SegmentLength(const CPSplineSegment& segment) {
    D3DXVECTOR3 previous = segment.p0;
    float length = 0.0f;
    for (float t = SWEEP_STEP; t <= 1.0f; t += SWEEP_STEP) {
        D3DXVECTOR3 point;
        segment.Evaluate(t, point);
        length += Length3(point - previous);
        previous = point;
    }
    return length + Length3(segment.p3 - previous);
}

}

// Cubic Bézier in Bernstein form; t = 0.5 weighs the four points 0.125, 0.375, 0.375, 0.125.
void CPSplineSegment::Evaluate(float t, D3DXVECTOR3& out) const {
    const float u = 1.0f - t;
    const float b0 = u * u * u;
    const float b1 = 3.0f * t * u * u;
    const float b2 = 3.0f * t * t * u;
    const float b3 = t * t * t;
    out.x = b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x;
    out.y = b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y;
    out.z = b0 * p0.z + b1 * p1.z + b2 * p2.z + b3 * p3.z;
}

// Maps distance to the parameter linearly, as d / length, so points are spaced evenly in t rather
// than in arc length. The direction is the unnormalised chord to the point 0.1 further in t; for t
// above 0.9 that point lies on the cubic beyond p3.
void CPSplineSegment::GetPointAtDistance(float d, D3DXVECTOR3& point, D3DXVECTOR3& direction) const {
    // A segment of length 0 would give 0 / 0; every distance in it is its start.
    const float t = length > 0.0f ? d / length : 0.0f;
    Evaluate(t, point);
    D3DXVECTOR3 ahead;
    Evaluate(t + SWEEP_STEP, ahead);
    direction = ahead - point;
}

CPSpline::CPSpline() : CPGameObject("CPSpline") {}

CPSpline::~CPSpline() = default;

// The vector holds unique_ptrs, so growing it moves the pointers and not the nodes: a returned
// CPLine* stays valid until the nodes are cleared or the spline is destroyed.
CPLine* CPSpline::NewNode() {
    m_nodes.push_back(std::make_unique<CPLine>());
    return m_nodes.back().get();
}

bool CPSpline::Build(const CPLevelSplineRecord& record) {
    CPRef<CPRenderObject> strip(new CPRenderObject(this));
    // The strip becomes the render representation before anything can fail, so even an unusable
    // spline has one, left empty.
    SetRepresentation(REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(strip.Get()));

    m_name = record.name;
    m_flag = record.flag != 0;
    m_totalLength = 0.0f;
    m_segments.clear();
    // Rebuilding frees the previous nodes, so any pointers to them held elsewhere must be dropped
    // before calling Build again.
    m_nodes.clear();
    m_segments.reserve(record.segments.size());
    for (const CPSplineSegmentRecord& source : record.segments) {
        CPSplineSegment segment{source.p0, source.p1, source.p2, source.p3};
        segment.length = SegmentLength(segment);
        m_segments.push_back(segment);
        m_totalLength += segment.length;
    }
    // One node exists even when the spline is empty; if no sample fills it, it keeps null
    // neighbours.
    m_firstNode = NewNode();
    m_currentNode = m_firstNode;

    // NaN fails the comparison too. Past the limit the float distance would stop growing (a
    // hang) or the nodes would fill memory long before.
    bool isUsable = m_totalLength <= MAX_TOTAL_LENGTH;
    if (!isUsable) {
        LogWarning("Level", "spline %s: length %g cannot be sampled; the spline is left empty",
                   QuoteForLog(m_name).c_str(), static_cast<double>(m_totalLength));
        m_segments.clear();
        // With a total of 0 the sampling loop never runs, leaving the single unlinked node and an
        // empty strip.
        m_totalLength = 0.0f;
    }

    std::vector<CPVertex>& vertices = strip->GetVertices();
    std::vector<uint16_t>& indices = strip->GetIndices();
    CPLine* current = m_firstNode;
    bool areSegmentsFilled = false;
    int k = 2;
    // One node per NODE_SPACING of length: a total of 100 gives d = 0, 10.5, ..., 94.5, which is
    // ten nodes. The last node's end, at 105, wraps through Locate to 5 on the first segment,
    // which closes the ring.
    for (float d = 0.0f; d < m_totalLength; d += NODE_SPACING) {
        float remaining = 0.0f;
        int s = Locate(d, remaining);
        if (s == static_cast<int>(m_segments.size())) {
            // Rounding left the distance just past the last segment: it answers all the same.
            s = static_cast<int>(m_segments.size()) - 1;
            remaining += m_segments[static_cast<std::size_t>(s)].length;
        }
        D3DXVECTOR3 a;
        D3DXVECTOR3 direction;
        m_segments[static_cast<std::size_t>(s)].GetPointAtDistance(remaining, a, direction);
        // Each segment ends up holding the last node whose start lies in it.
        m_segments[static_cast<std::size_t>(s)].node = current;
        current->start = a;

        D3DXVECTOR3 b;
        float endRemaining = 0.0f;
        int e = Locate(d + NODE_SPACING, endRemaining);
        if (e == static_cast<int>(m_segments.size())) {
            e = static_cast<int>(m_segments.size()) - 1;
            endRemaining += m_segments[static_cast<std::size_t>(e)].length;
        }
        m_segments[static_cast<std::size_t>(e)].GetPointAtDistance(endRemaining, b, direction);
        current->end = b;
        current->distance = d + HALF_NODE;

        // A piece without extent in the plane has no direction: the same node is filled again.
        if (a.x == b.x && a.y == b.y)
            continue;

        // Each node adds a degenerate triangle (a, b, b) to the debug strip. k is the index of its
        // third vertex, so the first node gives indices 0, 1, 2 and the next one 3, 4, 5.
        for (const D3DXVECTOR3& position : {a, b, b}) {
            CPVertex vertex;
            vertex.position = position;
            vertices.push_back(vertex);
        }
        for (int index : {k - 2, k - 1, k})
            indices.push_back(static_cast<uint16_t>(index));
        k += 3;

        // Unit direction (u, v) of the piece in the plane; planar is non-zero because pieces
        // without planar extent were skipped above.
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float planar = std::sqrt(dx * dx + dy * dy);
        const float u = dx / planar;
        const float v = dy / planar;
        // The normal (v, -u) points to the right of travel. From (0,0) to (10,0) this gives a = 0,
        // b = -1, c = 0, so the point (5,-2) evaluates to 2.
        current->a = v;
        current->b = -u;
        current->c = u * a.y - v * a.x;
        // ClampedAcos(u) lies in [0, pi]; adding it when v > 0 and subtracting it otherwise maps
        // the two half-planes to (pi, 2 pi) and [0, pi].
        current->heading = v > 0.0f ? D3DX_PI + ClampedAcos(u) : D3DX_PI - ClampedAcos(u);
        current->boxMin = D3DXVECTOR3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
        current->boxMax = D3DXVECTOR3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
        // The box's midpoint equals the midpoint of a and b in every axis.
        current->centre = (current->boxMin + current->boxMax) * 0.5f;

        // A fresh node is made ahead of the next sample, so after the loop current is an unfilled
        // node whenever any sample filled one.
        CPLine* next = NewNode();
        current->next = next;
        next->previous = current;
        current = next;

        // The first sample always falls in the first segment, so one pass in order fills every
        // segment still without a node from the one before it; later passes would find none.
        if (!areSegmentsFilled) {
            for (std::size_t i = 1; i < m_segments.size(); ++i) {
                if (!m_segments[i].node)
                    m_segments[i].node = m_segments[i - 1].node;
            }
            areSegmentsFilled = true;
        }
    }

    // The node being filled when the samples ran out stays outside the ring.
    if (current != m_firstNode) {
        // last is the final filled node; linking it to the first node closes the ring.
        CPLine* last = current->previous;
        m_firstNode->previous = last;
        last->next = m_firstNode;
    }
    m_currentNode = m_firstNode;

    // The strip's world vertices are set equal to its local ones.
    strip->GetWorldVertices() = vertices;
    // No material is set while no material library exists.
    if (CPMaterialLibrary* library = CPMaterialLibrary::GetInstance())
        strip->SetMaterial(library->GetMaterial(DEBUG_LAYER_KEY, "test.fx", {"error.tga"}));
    return isUsable;
}

// Wraps the distance by adding or subtracting the total at most twice each way, then returns the
// first segment whose length reaches what is left. With lengths 4 and 6, a distance of 7 gives
// segment 1 and remaining 3; a distance of -2 becomes 8, then segment 1 and remaining 4. A
// distance left beyond every segment returns the segment count, with the excess in remaining.
int CPSpline::Locate(float distance, float& remaining) const {
    for (int i = 0; i < 2 && distance > m_totalLength; ++i)
        distance -= m_totalLength;
    for (int i = 0; i < 2 && distance < 0.0f; ++i)
        distance += m_totalLength;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].length >= distance) {
            remaining = distance;
            return static_cast<int>(i);
        }
        distance -= m_segments[i].length;
    }
    remaining = distance;
    return static_cast<int>(m_segments.size());
}

// Leaves point and direction untouched when Locate runs past the last segment; callers test the
// returned index against the segment count.
int CPSpline::GetPointAtDistance(float distance, D3DXVECTOR3& point, D3DXVECTOR3& direction) const {
    float remaining = 0.0f;
    const int s = Locate(distance, remaining);
    if (s < static_cast<int>(m_segments.size()))
        m_segments[static_cast<std::size_t>(s)].GetPointAtDistance(remaining, point, direction);
    return s;
}

// range goes both ways: on entry it is the half-size of the search square around the point, and on
// return it is the signed distance of the point from the chosen node's line, positive to its
// right. node gives the start and receives the result; a null node returns 0 and leaves range
// unchanged.
float CPSpline::GetClosestPoint(const D3DXVECTOR3& point, float& range, int offset, CPLine*& node) {
    CPLine* const start = node;
    m_currentNode = start;
    if (!start)
        return 0.0f;
    const float r = range;
    // Only centres whose squared planar distance is below 100 times the half-size qualify: a
    // half-size of 10 accepts centres within about 31.6 units.
    float best = r * 100.0f;
    CPLine* result = start;
    auto consider = [&](CPLine* candidate) {
        const float squared = PlanarDistanceSq(point, candidate->centre);
        if (squared < best) {
            best = squared;
            result = candidate;
        }
    };

    CPLine* back = start->previous;
    CPLine* ahead = start->next;
    // Walker states: 0 before reaching nodes near the point, 1 inside that run, 2 after leaving
    // it; a side stops walking at 2.
    int backState = IsNear(point, start->start, r) ? 1 : 0;
    int aheadState = IsNear(point, start->end, r) ? 1 : 0;
    // The start node stays the result unless a walked node's centre is nearer; when the start is
    // near, its own distance becomes the bar to beat.
    if (backState == 1 || aheadState == 1)
        best = std::fmin(best, PlanarDistanceSq(point, start->centre));

    // Both walkers take one step a pass in opposite directions, so on a ring they meet within
    // one turn. A node outside the ring has no neighbours to walk to.
    while (!(backState == 2 && aheadState == 2) && back != ahead && back && ahead) {
        const bool isBackNear = IsNear(point, back->start, r) || IsNear(point, back->end, r);
        if (backState == 0 && isBackNear)
            backState = 1;
        if (backState == 1) {
            if (isBackNear)
                consider(back);
            else
                backState = 2;
        }

        const bool isAheadNear = IsNear(point, ahead->start, r) || IsNear(point, ahead->end, r);
        if (aheadState == 0 && isAheadNear)
            aheadState = 1;
        if (aheadState == 1) {
            if (!isAheadNear) {
                aheadState = 2;
                back = back->previous;
                ahead = ahead->next;
                continue;
            }
            consider(ahead);
        }
        back = back->previous;
        ahead = ahead->next;
    }

    // A positive offset steps back toward smaller distance and a negative one steps forward,
    // stopping where a node has no neighbour.
    for (; offset > 0 && result->previous; --offset)
        result = result->previous;
    for (; offset < 0 && result->next; ++offset)
        result = result->next;

    const D3DXVECTOR3& s = result->start;
    const D3DXVECTOR3& e = result->end;
    const float planar = std::sqrt(PlanarDistanceSq(e, s));
    // This is the same a x + b y + c as the node's own coefficients, computed from its start and
    // end; it is 0 for a node without planar extent.
    range = planar > 0.0f ? ((e.y - s.y) * point.x + (s.x - e.x) * point.y - (s.x * e.y - e.x * s.y)) / planar : 0.0f;
    m_currentNode = result;
    node = result;
    return result->heading;
}

// Scans the whole spline every 0.5 units and keeps the sample with the smallest truncated squared
// distance. Samples outside the square, closer than 1 unit, or at a squared distance of 10000 or
// more are passed over. On a tie the earlier sample wins; with no match, distance is 0 and the
// result is false.
bool CPSpline::FindDistance(const D3DXVECTOR3& point, float& distance, float halfSize) const {
    distance = 0.0f;
    float best = 10000.0f;
    float result = 0.0f;
    bool isFound = false;
    for (float s = 0.0f; s < m_totalLength; s += SAMPLE_STEP) {
        D3DXVECTOR3 sample;
        D3DXVECTOR3 direction;
        // A sample past the last segment leaves sample unset and is skipped.
        if (GetPointAtDistance(s, sample, direction) == static_cast<int>(m_segments.size()))
            continue;
        const float v = TruncatedDistanceSq(point, sample, halfSize);
        if (v != 0.0f && v < best) {
            best = v;
            result = s;
            isFound = true;
        }
    }
    distance = result;
    return isFound;
}

void CPSpline::FitToTerrain(const std::function<float(float x, float y)>& terrainHeight) {
    // Every owned node is refitted, including the unfilled one outside the ring.
    for (const std::unique_ptr<CPLine>& line : m_nodes)
        line->FitToTerrain(terrainHeight);
}
