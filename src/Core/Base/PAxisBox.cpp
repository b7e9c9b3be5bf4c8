/*
 * Keeps an axis-aligned box in two forms, min/max and centre/half extent: the setters and Merge
 * change min and max and then Recompute derives the other pair, while ExtendByShadow changes only
 * min and max, so a caller must Recompute before the centre-based tests (IntersectsSegment,
 * Contains); IntersectsSphere reads min and max directly.
 */
#include "Core/Base/PAxisBox.h"

#include <cmath>

#include "Core/Base/PBoundingBox.h"
#include "Platform/Math/D3DXMath.h"

D3DXMATRIX g_shadowMatrix;

namespace {

// Starting min at +1e6 and max at -1e6 lets the first box's Minimize and Maximize take its values
// outright.
constexpr float EMPTY_EXTENT = 1000000.0f;

bool IsZero(const D3DXMATRIX& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (v != 0.0f)
                return false;
    return true;
}

bool IsFinite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void CPAxisBox::SetFromBoundingBox(const CPBoundingBox& box) {
    min = box.GetMin();
    max = box.GetMax();
    Recompute();
}

void CPAxisBox::SetFromBoxes(const std::vector<CPBoundingBox>& boxes) {
    min = D3DXVECTOR3(EMPTY_EXTENT, EMPTY_EXTENT, EMPTY_EXTENT);
    max = -min;
    if (boxes.empty())
        return;
    for (const CPBoundingBox& box : boxes) {
        D3DXVec3Minimize(&min, &min, &box.GetMin());
        D3DXVec3Maximize(&max, &max, &box.GetMax());
    }
    Recompute();
}

void CPAxisBox::Merge(const CPAxisBox& other) {
    D3DXVec3Minimize(&min, &min, &other.min);
    D3DXVec3Maximize(&max, &max, &other.max);
    Recompute();
}

void CPAxisBox::Include(const CPAxisBox& other) { Merge(other); }

void CPAxisBox::Recompute() {
    centre = (min + max) * 0.5f;
    halfExtent = (max - min) * 0.5f;
}

void CPAxisBox::ExtendByShadow() {
    // Every game object's update comes here; before the first level the matrix is all zeros and
    // no corner projects to a finite point.
    const D3DXMATRIX& m = g_shadowMatrix;
    if (IsZero(m))
        return;
    // Corners come from copies, so growing min and max inside the loop does not move the corners
    // still to come.
    const D3DXVECTOR3 lo = min;
    const D3DXVECTOR3 hi = max;
    for (int i = 0; i < 8; ++i) {
        // Bit 0 picks x, bit 1 y, bit 2 z: i = 5 gives (hi.x, lo.y, hi.z).
        const D3DXVECTOR3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        // Row-vector transform in the D3DX layout: the fourth column gives w and each coordinate
        // is divided by it; w = 0 yields infinities or NaN, which the check below skips.
        const float w = corner.x * m._14 + corner.y * m._24 + corner.z * m._34 + m._44;
        const D3DXVECTOR3 projected((corner.x * m._11 + corner.y * m._21 + corner.z * m._31 + m._41) / w,
                                    (corner.x * m._12 + corner.y * m._22 + corner.z * m._32 + m._42) / w,
                                    (corner.x * m._13 + corner.y * m._23 + corner.z * m._33 + m._43) / w);
        if (!IsFinite(projected))
            continue;
        D3DXVec3Minimize(&min, &min, &projected);
        D3DXVec3Maximize(&max, &max, &projected);
    }
}

bool CPAxisBox::IntersectsSegment(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float length) const {
    // The segment is tested as a box of half length k around its midpoint; for x, t.x = 5, e.x =
    // 2, k = 3, u.x = 1 gives 5 > 5 false, so a touching segment is kept.
    const float k = length * 0.5f;
    const D3DXVECTOR3 middle = start + direction * k;
    const D3DXVECTOR3 t = centre - middle;
    const D3DXVECTOR3& e = halfExtent;
    const D3DXVECTOR3 u(std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z));
    if (std::fabs(t.x) > e.x + k * u.x || std::fabs(t.y) > e.y + k * u.y || std::fabs(t.z) > e.z + k * u.z)
        return false;
    // These three tests use the cross products of the direction with each box axis as separating
    // axes.
    if (std::fabs(t.y * direction.z - t.z * direction.y) > e.y * u.z + e.z * u.y)
        return false;
    if (std::fabs(t.z * direction.x - t.x * direction.z) > e.x * u.z + e.z * u.x)
        return false;
    if (std::fabs(t.x * direction.y - t.y * direction.x) > e.x * u.y + e.y * u.x)
        return false;
    return true;
}

bool CPAxisBox::Contains(const D3DXVECTOR3& point) const {
    const D3DXVECTOR3 d = centre - point;
    return std::fabs(d.x) < halfExtent.x && std::fabs(d.y) < halfExtent.y && std::fabs(d.z) < halfExtent.z;
}

bool CPAxisBox::IntersectsSphere(const D3DXVECTOR3& sphereCentre, float radius) const {
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float p = sphereCentre[axis];
        if (p < min[axis])
            sum += (min[axis] - p) * (min[axis] - p);
        else if (p > max[axis])
            sum += (p - max[axis]) * (p - max[axis]);
    }
    // sum is the squared distance from the sphere centre to the nearest point of the box, zero
    // when the centre lies inside.
    return sum <= radius * radius;
}
