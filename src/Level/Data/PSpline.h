#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/GameObject/PGameObject.h"
#include "Level/Data/PLine.h"
#include "Platform/Math/D3DXTypes.h"

struct CPLevelSplineRecord;

// One cubic Bezier piece of a spline, owned by it.
struct CPSplineSegment {
    D3DXVECTOR3 p0;   // start
    D3DXVECTOR3 p1;   // start control
    D3DXVECTOR3 p2;   // end control
    D3DXVECTOR3 p3;   // end
    // Arc length of the polyline P0, B(0.1), ..., B(0.9), P3 (the sweep steps t by 0.1 in single
    // precision while t <= 1). A distance d inside the segment maps to t = d / length.
    float length = 0.0f;
    // The node made at the last sample that fell in this segment. A segment no sample fell in
    // (only one shorter than a node's 10.5 can be) has the spline's first node: the filling from
    // the segment before runs once, while only the first segment has a node.
    CPLine* node = nullptr;

    // B(t) = (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 + t^3 P3, in single precision.
    void Evaluate(float t, D3DXVECTOR3& out) const;
    // t = d / length (0 for a segment of length 0), not clamped; point B(t); direction
    // B(t + 0.1) - B(t), not normalised, evaluated past the end when t + 0.1 exceeds 1.
    void GetPointAtDistance(float d, D3DXVECTOR3& point, D3DXVECTOR3& direction) const;
};

// A track spline ("path", "c_path", "right", ...): a chain of Bezier segments from the level
// file, resampled into a closed ring of CPLine nodes every 10.5 units of its length. The
// segments answer where the point at a distance lies; the nodes answer which piece of the track
// is near a point, which way it runs and on which side of it the point lies. Everything is
// computed in single precision.
//
// The spline owns its segments and nodes; the pointers it hands out stay valid while it exists.
// Its representation is a render object holding a debug strip of the nodes, which the level
// never draws.
class CPSpline : public CPGameObject {
public:
    static constexpr float NODE_SPACING = 10.5f;
    // The debug strip's 16-bit indices hold three per node, so no spline makes more nodes than
    // this; a longer one (or one whose length is not a number) is refused whole.
    static constexpr int MAX_NODES = 21845;
    static constexpr float MAX_TOTAL_LENGTH = MAX_NODES * NODE_SPACING;

    CPSpline();
    ~CPSpline() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPSpline"; }
    // A spline is data for the level, not a scene object: activation starts nothing.
    void Activate(int) override {}
    void Deactivate() override {}

    // Takes the record's name, flag and segments, measures the segments and builds the ring of
    // nodes. False, with one diagnostic line, when the total length is not a number, infinite
    // or above MAX_TOTAL_LENGTH: the spline then has no segments, a length of 0 and only its
    // first node, as a spline without segments has. Build once.
    bool Build(const CPLevelSplineRecord& record);

    const std::string& GetSplineName() const { return m_name; }
    bool GetFlag() const { return m_flag; }
    float GetTotalLength() const { return m_totalLength; }
    const std::vector<CPSplineSegment>& GetSegments() const { return m_segments; }
    // The first node: the start of the ring, or, on a spline of length 0 (or one whose samples
    // all share x and y), a lone node that is unfilled and linked to nothing.
    CPLine* GetFirstNode() const { return m_firstNode; }
    // The node chosen by the last GetClosestPoint; the first node after Build.
    CPLine* GetCurrentNode() const { return m_currentNode; }
    // Every node made, the unfilled last one included (it is outside the ring).
    const std::vector<std::unique_ptr<CPLine>>& GetAllNodes() const { return m_nodes; }
    // True when the nodes form a ring (at least one node was filled).
    bool HasRing() const { return m_firstNode && m_firstNode->next; }

    // The point and the direction at a distance along the spline. A distance above the total
    // length has the total taken off it at most twice while it stays above; one below 0 has it
    // added at most twice while it stays below. Returns the index of the segment that answered,
    // or the segment count, with point and direction untouched, when none did (a distance more
    // than twice the length beyond either end).
    int GetPointAtDistance(float distance, D3DXVECTOR3& point, D3DXVECTOR3& direction) const;

    // The node nearest to point, searched outward from node along the ring in both directions
    // for as long as the nodes lie within the square of half-size range around the point (a
    // node closer than 1 unit in 3D counts as not near). offset > 0 then steps that many nodes
    // back, offset < 0 forward. Writes the chosen node to node and to the current node, and the
    // point's signed distance from the node's line (positive to the right of the direction of
    // travel) to range; returns the node's heading. A null node changes nothing and returns 0.
    float GetClosestPoint(const D3DXVECTOR3& point, float& range, int offset, CPLine*& node);

    // The distance along the spline of the nearest sample, sampling every 0.5 units, among the
    // samples within the square of half-size halfSize around the point and not closer than
    // 1 unit; 0 when none qualifies. Returns whether one qualified.
    bool FindDistance(const D3DXVECTOR3& point, float& distance, float halfSize) const;

    // CPLine::FitToTerrain on every node.
    void FitToTerrain(const std::function<float(float x, float y)>& terrainHeight);

private:
    // The segment that answers a distance, after the wrapping, and the distance left inside it;
    // the segment count when none does.
    int Locate(float distance, float& remaining) const;
    CPLine* NewNode();

    std::string m_name;
    bool m_flag = false;
    CPLine* m_currentNode = nullptr;
    float m_totalLength = 0.0f;
    std::vector<CPSplineSegment> m_segments;
    std::vector<std::unique_ptr<CPLine>> m_nodes;
    CPLine* m_firstNode = nullptr;
};
