#include "Core/Base/PBoundingBox.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGeometryHelpers.h"
#include "Platform/Math/D3DXMath.h"

namespace {

// Per face: the two corners whose edges from the base corner span the normal, the base corner,
// and the two triangles the ray test checks.
struct FaceCorners {
    int normalA;   // normal = (normalA - base) x (normalB - base)
    int normalB;
    int base;
    int triangles[2][3];
};

constexpr FaceCorners FACES[CPBoundingBox::FACE_COUNT] = {
    {2, 1, 0, {{0, 1, 2}, {0, 2, 3}}},
    {6, 5, 1, {{1, 5, 6}, {1, 2, 6}}},
    {7, 6, 2, {{2, 6, 7}, {2, 7, 3}}},
    {4, 7, 3, {{3, 4, 7}, {3, 4, 0}}},
    {5, 4, 0, {{0, 4, 5}, {0, 5, 1}}},
    {7, 4, 5, {{4, 5, 6}, {4, 6, 7}}},
};

// The library's point transform and vector products, written out here because the transform
// update of every game object runs through them: the same operations in the same order, so the
// results are the same to the bit.
D3DXVECTOR3 TransformCoord(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    const D3DXVECTOR3 h(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41,
                        p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                        p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
    const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
    return D3DXVECTOR3(h.x / w, h.y / w, h.z / w);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool IsIdentity(const D3DXMATRIX& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

}  // namespace

CPBoundingBox::CPBoundingBox(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfSize)
    : m_centre(centre), m_halfSize(halfSize), m_min(centre - halfSize), m_max(centre + halfSize) {
    D3DXMatrixIdentity(&m_world);
    D3DXMatrixIdentity(&m_offset);
}

void CPBoundingBox::SetOffset(const D3DXMATRIX& offset) {
    m_offset = offset;
    m_isOffsetIdentity = IsIdentity(offset);
}

void CPBoundingBox::Update() {
    m_halfSize.x = m_halfSize.x < MIN_HALF_SIZE ? MIN_HALF_SIZE : m_halfSize.x;
    m_halfSize.y = m_halfSize.y < MIN_HALF_SIZE ? MIN_HALF_SIZE : m_halfSize.y;
    m_halfSize.z = m_halfSize.z < MIN_HALF_SIZE ? MIN_HALF_SIZE : m_halfSize.z;

    const D3DXVECTOR3 lo = m_centre - m_halfSize;
    const D3DXVECTOR3 hi = m_centre + m_halfSize;
    const D3DXVECTOR3 local[CORNER_COUNT] = {
        {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
    };
    // Corners with finite coordinates under a matrix whose last column is (0, 0, 0, 1) have w
    // exactly 1; the division is skipped only then.
    const bool isAffine = m_world._14 == 0.0f && m_world._24 == 0.0f && m_world._34 == 0.0f && m_world._44 == 1.0f &&
                          std::isfinite(lo.x + lo.y + lo.z + hi.x + hi.y + hi.z);
    if (isAffine) {
        // Each corner picks the low or high value per axis, so the products of the transform
        // are shared between corners; the sums run in the library's order.
        const D3DXMATRIX& m = m_world;
        const D3DXVECTOR3 px[2] = {{lo.x * m._11, lo.x * m._12, lo.x * m._13}, {hi.x * m._11, hi.x * m._12, hi.x * m._13}};
        const D3DXVECTOR3 py[2] = {{lo.y * m._21, lo.y * m._22, lo.y * m._23}, {hi.y * m._21, hi.y * m._22, hi.y * m._23}};
        const D3DXVECTOR3 pz[2] = {{lo.z * m._31, lo.z * m._32, lo.z * m._33}, {hi.z * m._31, hi.z * m._32, hi.z * m._33}};
        static constexpr int X[CORNER_COUNT] = {0, 1, 1, 0, 0, 1, 1, 0};
        static constexpr int Y[CORNER_COUNT] = {0, 0, 1, 1, 0, 0, 1, 1};
        static constexpr int Z[CORNER_COUNT] = {0, 0, 0, 0, 1, 1, 1, 1};
        for (int i = 0; i < CORNER_COUNT; ++i) {
            const D3DXVECTOR3& a = px[X[i]];
            const D3DXVECTOR3& b = py[Y[i]];
            const D3DXVECTOR3& c = pz[Z[i]];
            m_corners[i] = D3DXVECTOR3(a.x + b.x + c.x + m._41, a.y + b.y + c.y + m._42, a.z + b.z + c.z + m._43);
        }
    } else {
        for (int i = 0; i < CORNER_COUNT; ++i)
            m_corners[i] = TransformCoord(local[i], m_world);
    }

    for (int f = 0; f < FACE_COUNT; ++f) {
        const FaceCorners& face = FACES[f];
        const D3DXVECTOR3& base = m_corners[face.base];
        const D3DXVECTOR3 normal = Cross(m_corners[face.normalA] - base, m_corners[face.normalB] - base);
        m_planes[f] = D3DXPLANE(normal.x, normal.y, normal.z, -Dot(normal, base));
    }

    m_min = m_corners[0];
    m_max = m_corners[0];
    for (int i = 1; i < CORNER_COUNT; ++i) {
        const D3DXVECTOR3& c = m_corners[i];
        m_min = D3DXVECTOR3(std::min(m_min.x, c.x), std::min(m_min.y, c.y), std::min(m_min.z, c.z));
        m_max = D3DXVECTOR3(std::max(m_max.x, c.x), std::max(m_max.y, c.y), std::max(m_max.z, c.z));
    }
}

bool CPBoundingBox::IntersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* distance,
                                 D3DXPLANE* plane) const {
    bool isHit = false;
    for (int f = 0; f < FACE_COUNT; ++f) {
        const float t = RayPlaneDistance(origin, direction, m_planes[f]);
        if (t < 0.0f || t >= *distance)
            continue;
        const D3DXVECTOR3 point = origin + direction * t;
        const FaceCorners& face = FACES[f];
        for (const auto& tri : face.triangles) {
            if (PointInTriangle(point, m_corners[tri[0]], m_corners[tri[1]], m_corners[tri[2]])) {
                *plane = m_planes[f];
                *distance = t;
                isHit = true;
                break;
            }
        }
    }
    return isHit;
}
