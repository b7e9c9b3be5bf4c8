/*
 * Vector and transform helpers over D3DX row-vector matrices, where the upper three rows hold the
 * rotated axes, the fourth row holds the translation and points multiply from the left. Rotation
 * normalisation refuses degenerate input instead of producing NaNs.
 */
#include "Platform/Physics/PhysMath.h"

#include <algorithm>
#include <cmath>

#include "Platform/Math/D3DXMath.h"

bool PhysIsFinite(const D3DXQUATERNION& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool PhysNormalizeRotation(const D3DXQUATERNION& rotation, D3DXQUATERNION* out) {
    if (!PhysIsFinite(rotation))
        return false;
    const float lengthSq = D3DXQuaternionLengthSq(&rotation);
    // The negated comparison also rejects NaN. A squared length at or below 1e-12 (a length of
    // 1e-6) counts as zero, and the finite check catches a sum that overflowed from finite
    // components such as 1e30.
    if (!(lengthSq > 1e-12f) || !std::isfinite(lengthSq))
        return false;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    *out = rotation * inverse;
    return true;
}

D3DXMATRIX PhysMakeTransform(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &rotation);
    m._41 = position.x;
    m._42 = position.y;
    m._43 = position.z;
    return m;
}

void PhysTransformBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max, const D3DXMATRIX& transform,
                      D3DXVECTOR3* outMin, D3DXVECTOR3* outMax) {
    // Centre and half extents: the world half extent on an axis is the sum of the absolute
    // projections of the local half extents.
    const D3DXVECTOR3 centre = PhysTransformPoint((min + max) * 0.5f, transform);
    // Row r is where local axis r goes, so m[r][axis] is its share of world axis: a 90-degree turn
    // about z with half sizes (1, 2, 3) gives extents (2, 1, 3).
    const D3DXVECTOR3 half = (max - min) * 0.5f;
    D3DXVECTOR3 extent;
    for (int axis = 0; axis < 3; ++axis) {
        extent[axis] = std::fabs(transform.m[0][axis]) * half.x + std::fabs(transform.m[1][axis]) * half.y +
                       std::fabs(transform.m[2][axis]) * half.z;
    }
    *outMin = centre - extent;
    *outMax = centre + extent;
}

D3DXVECTOR3 PhysRotate(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
            v.x * m._13 + v.y * m._23 + v.z * m._33};
}

D3DXVECTOR3 PhysTransformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    return PhysRotate(p, m) + D3DXVECTOR3(m._41, m._42, m._43);
}

D3DXVECTOR3 PhysInverseTransformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    // The rows are orthonormal axes: the body coordinates are the projections on them.
    const D3DXVECTOR3 d = p - D3DXVECTOR3(m._41, m._42, m._43);
    // This uses the transpose as the inverse, which holds only for a pure rotation; scale in the
    // rows would not be undone.
    return {d.x * m._11 + d.y * m._12 + d.z * m._13, d.x * m._21 + d.y * m._22 + d.z * m._23,
            d.x * m._31 + d.y * m._32 + d.z * m._33};
}

D3DXVECTOR3 PhysCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float PhysDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
