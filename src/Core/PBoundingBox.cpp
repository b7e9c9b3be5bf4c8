/*
 * Turns a centre and half-size into eight world corners through m_world, derives the six face
 * planes from those corners, and keeps world-axis-aligned bounds of the corners. IntersectRay
 * reads the corners and planes, so Update must run after the centre, half-size or world matrix
 * change.
 */
#include "Core/PBoundingBox.h"

#include "Core/PGeometryHelpers.h"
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

}  // namespace

CPBoundingBox::CPBoundingBox(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfSize)
    : m_centre(centre), m_halfSize(halfSize), m_min(centre - halfSize), m_max(centre + halfSize) {
    D3DXMatrixIdentity(&m_world);
    D3DXMatrixIdentity(&m_offset);
}

void CPBoundingBox::Update() {
    // Clamping keeps every side at least 2 x MIN_HALF_SIZE long, so no face collapses and its
    // cross-product normal never becomes zero.
    m_halfSize.x = m_halfSize.x < MIN_HALF_SIZE ? MIN_HALF_SIZE : m_halfSize.x;
    m_halfSize.y = m_halfSize.y < MIN_HALF_SIZE ? MIN_HALF_SIZE : m_halfSize.y;
    m_halfSize.z = m_halfSize.z < MIN_HALF_SIZE ? MIN_HALF_SIZE : m_halfSize.z;

    const D3DXVECTOR3 lo = m_centre - m_halfSize;
    const D3DXVECTOR3 hi = m_centre + m_halfSize;
    // Corners 0 to 3 lie at low z (low x low y, high x low y, high x high y, low x high y);
    // corners 4 to 7 repeat that order at high z.
    const D3DXVECTOR3 local[CORNER_COUNT] = {
        {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
    };
    for (int i = 0; i < CORNER_COUNT; ++i)
        D3DXVec3TransformCoord(&m_corners[i], &local[i], &m_world);

    for (int f = 0; f < FACE_COUNT; ++f) {
        const FaceCorners& face = FACES[f];
        const D3DXVECTOR3& base = m_corners[face.base];
        const D3DXVECTOR3 a = m_corners[face.normalA] - base;
        const D3DXVECTOR3 b = m_corners[face.normalB] - base;
        D3DXVECTOR3 normal;
        D3DXVec3Cross(&normal, &a, &b);
        // d puts the plane through the base corner: with normal (0,0,-4) and base (0,0,-1), the
        // dot is 4 and d = -4, giving -4z - 4 = 0, i.e. z = -1.
        m_planes[f] = D3DXPLANE(normal.x, normal.y, normal.z, -D3DXVec3Dot(&normal, &base));
    }

    // These are world bounds of the transformed corners, wider than the box itself when m_world
    // rotates it.
    m_min = m_corners[0];
    m_max = m_corners[0];
    for (int i = 1; i < CORNER_COUNT; ++i) {
        D3DXVec3Minimize(&m_min, &m_min, &m_corners[i]);
        D3DXVec3Maximize(&m_max, &m_max, &m_corners[i]);
    }
}

bool CPBoundingBox::IntersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* distance,
                                 D3DXPLANE* plane) const {
    bool isHit = false;
    for (int f = 0; f < FACE_COUNT; ++f) {
        const float t = RayPlaneDistance(origin, direction, m_planes[f]);
        // distance is read as the limit and written as the hit, so only faces closer than the best
        // hit so far count, and a query passed over several boxes keeps the nearest.
        if (t < 0.0f || t >= *distance)
            continue;
        const D3DXVECTOR3 point = origin + direction * t;
        const FaceCorners& face = FACES[f];
        // A face hit through either of its two triangles counts once.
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
