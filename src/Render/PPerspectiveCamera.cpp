#include "Render/PPerspectiveCamera.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PSettings.h"

CPPerspectiveCamera* g_camera = nullptr;

namespace {

constexpr float SKY_FAR = 1000.0f;

// Rounding of PlaneValue is a few parts in 10^7 of its largest term: a hundred times that
// is a margin no rounding takes back.
constexpr float ROUNDING_MARGIN = 1e-5f;

// D3DXPlaneDotCoord, spelled out so that it is inlined; both box tests use this one form.
inline float PlaneValue(const D3DXPLANE& plane, float x, float y, float z) {
    return plane.a * x + plane.b * y + plane.c * z + plane.d;
}

D3DXPLANE PlaneFromNormal(const D3DXVECTOR3& normal, const D3DXVECTOR3& point) {
    return D3DXPLANE(normal.x, normal.y, normal.z, -D3DXVec3Dot(&normal, &point));
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

}  // namespace

D3DXPLANE CPPerspectiveCamera::PlaneFromPoints(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    return PlaneFromNormal(Cross(b - a, c - a), a);
}

bool CPPerspectiveCamera::Update() {
    const bool wasDirty = m_isViewDirty || m_isProjectionDirty;
    if (m_isViewDirty) {
        D3DXMatrixLookAtLH(&m_view, &m_eye, &m_lookAt, &m_up);
        m_isViewDirty = false;
        D3DXMatrixInverse(&m_viewInverse, nullptr, &m_view);
        D3DXVECTOR3 direction = m_lookAt - m_eye;
        D3DXVec3Normalize(&direction, &direction);
        const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
        D3DXMatrixLookAtLH(&m_rotationView, &origin, &direction, &m_up);
        D3DXMatrixInverse(&m_rotationViewInverse, nullptr, &m_rotationView);
    }
    if (m_isProjectionDirty) {
        const float aspect = static_cast<float>(g_screenWidth) / static_cast<float>(g_screenHeight);
        D3DXMatrixPerspectiveFovLH(&m_projection, m_fov, aspect, m_near, m_far);
        D3DXMatrixPerspectiveFovLH(&m_skyProjection, m_fov, aspect, m_near, SKY_FAR);
        m_isProjectionDirty = false;
    }
    if (!wasDirty)
        return false;

    D3DXMatrixMultiply(&m_viewProjection, &m_view, &m_projection);
    D3DXMatrixMultiply(&m_skyViewProjection, &m_rotationView, &m_skyProjection);
    D3DXMatrixInverse(&m_viewProjectionInverse, nullptr, &m_viewProjection);

    // The clip box of Direct3D's range: x and y from -1 to 1, z from 0 (near) to 1 (far).
    static const D3DXVECTOR4 CLIP_CORNERS[8] = {
        {-1, -1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1},
        {-1, -1, 1, 1}, {1, -1, 1, 1}, {-1, 1, 1, 1}, {1, 1, 1, 1},
    };
    D3DXVECTOR3 w[8];
    for (int i = 0; i < 8; ++i) {
        D3DXVECTOR4 p;
        D3DXVec4Transform(&p, &CLIP_CORNERS[i], &m_viewProjectionInverse);
        w[i] = D3DXVECTOR3(p.x / p.w, p.y / p.w, p.z / p.w);
    }
    m_planes[0] = PlaneFromNormal(Cross(w[1] - w[0], w[2] - w[0]), w[0]);   // near
    m_planes[1] = PlaneFromNormal(Cross(w[7] - w[6], w[5] - w[6]), w[6]);   // far
    m_planes[2] = PlaneFromNormal(Cross(w[6] - w[2], w[4] - w[2]), w[2]);   // left
    m_planes[3] = PlaneFromPoints(w[7], w[3], w[5]);                        // right
    m_planes[4] = PlaneFromPoints(w[2], w[3], w[6]);                        // top
    m_planes[5] = PlaneFromPoints(w[1], w[0], w[4]);                        // bottom
    return true;
}

bool CPPerspectiveCamera::IsBoxInFrustum(const D3DXVECTOR3& min, const D3DXVECTOR3& max) const {
    // Only the corner furthest along each plane's normal needs testing: every term of the
    // plane's dot product grows with its coordinate, so no other corner can come out above it.
    for (const D3DXPLANE& plane : m_planes) {
        if (!(PlaneValue(plane, plane.a > 0.0f ? max.x : min.x, plane.b > 0.0f ? max.y : min.y,
                         plane.c > 0.0f ? max.z : min.z) > 0.0f))
            return false;
    }
    return true;
}

CPPerspectiveCamera::EBoxSide CPPerspectiveCamera::ClassifyBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max) const {
    bool isInside = true;
    for (const D3DXPLANE& plane : m_planes) {
        if (!(PlaneValue(plane, plane.a > 0.0f ? max.x : min.x, plane.b > 0.0f ? max.y : min.y,
                         plane.c > 0.0f ? max.z : min.z) > 0.0f))
            return EBoxSide::OUTSIDE;
        if (!isInside)
            continue;
        // The corner nearest the outside of this plane, and the size of the terms there.
        const float x = plane.a > 0.0f ? min.x : max.x;
        const float y = plane.b > 0.0f ? min.y : max.y;
        const float z = plane.c > 0.0f ? min.z : max.z;
        const float size = std::fabs(plane.a) * std::max(std::fabs(min.x), std::fabs(max.x)) +
                           std::fabs(plane.b) * std::max(std::fabs(min.y), std::fabs(max.y)) +
                           std::fabs(plane.c) * std::max(std::fabs(min.z), std::fabs(max.z)) + std::fabs(plane.d);
        isInside = PlaneValue(plane, x, y, z) > size * ROUNDING_MARGIN;
    }
    return isInside ? EBoxSide::INSIDE : EBoxSide::CROSSING;
}
