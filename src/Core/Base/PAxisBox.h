#pragma once
#include <vector>

#include "Platform/Math/D3DXTypes.h"

class CPBoundingBox;

// The level's planar shadow projection (D3DXMatrixShadow onto the plane z = 0.5 along the
// level's light); all zeros until a level builds it.
extern D3DXMATRIX g_shadowMatrix;

// An axis-aligned box in world coordinates that summarises a whole subtree for quick rejection
// tests. A plain record: nothing is set until one of the setters runs (default-constructed
// vectors are zero).
struct CPAxisBox {
    D3DXVECTOR3 min;
    D3DXVECTOR3 max;
    D3DXVECTOR3 halfExtent;
    D3DXVECTOR3 centre;

    // The box's world extent; half extent and centre recomputed.
    void SetFromBoundingBox(const CPBoundingBox& box);
    // The union of the boxes' world extents. An empty list gives the inverted box (min one
    // million, max minus one million), which any Merge or Include replaces, and leaves half
    // extent and centre as they were.
    void SetFromBoxes(const std::vector<CPBoundingBox>& boxes);
    // Grow to contain the other box; half extent and centre recomputed. The two are the same.
    void Merge(const CPAxisBox& other);
    void Include(const CPAxisBox& other);
    void Recompute();
    // Grows min and max by the eight corners projected with g_shadowMatrix, so the box holds
    // itself and its shadow. Corners that do not project to finite points (no level has built
    // the matrix yet) are ignored. Half extent and centre are left for the caller.
    void ExtendByShadow();
    // Separating-axis test of the segment from start along the unit direction for length;
    // touching counts. Uses centre and half extent.
    bool IntersectsSegment(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float length) const;
    // Strictly inside on every axis (by centre and half extent): a point on the surface is out.
    bool Contains(const D3DXVECTOR3& point) const;
    // The sphere touches or overlaps the box (by min and max).
    bool IntersectsSphere(const D3DXVECTOR3& sphereCentre, float radius) const;
};
