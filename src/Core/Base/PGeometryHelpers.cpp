#include "Core/Base/PGeometryHelpers.h"

#include <cmath>

namespace {

double ClampUnit(float x) {
    if (x > 1.0f)
        return 1.0;
    if (!(x >= -1.0f))   // also catches not-a-number
        return -1.0;
    return x;
}

// Counts the edge (u0, v0)-(u1, v1) when the point's u lies between its ends and the edge at
// that u is at or above the point's v.
bool EdgeCrossesAbove(float u, float v, float u0, float v0, float u1, float v1) {
    if (!((u >= u0 && u <= u1) || (u >= u1 && u <= u0)))
        return false;
    // An edge parallel to the v axis would divide zero by zero here; the comparison with that
    // not-a-number would fail, so it is never counted, and is skipped without dividing.
    if (u1 == u0)
        return false;
    float edgeV = v0 + (u - u0) * (v1 - v0) / (u1 - u0);
    return edgeV >= v;
}

}  // namespace

float RayPlaneDistance(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXPLANE& plane) {
    float denominator = plane.a * direction.x + plane.b * direction.y + plane.c * direction.z;
    if (denominator >= 0.0f || std::isnan(denominator))
        return -1.0f;
    return -(plane.a * origin.x + plane.b * origin.y + plane.c * origin.z + plane.d) / denominator;
}

bool PointInTriangle(const D3DXVECTOR3& point, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    D3DXVECTOR3 ab(a.x - b.x, a.y - b.y, a.z - b.z);
    D3DXVECTOR3 cb(c.x - b.x, c.y - b.y, c.z - b.z);
    float nx = std::fabs(ab.y * cb.z - ab.z * cb.y);
    float ny = std::fabs(ab.z * cb.x - ab.x * cb.z);
    float nz = std::fabs(ab.x * cb.y - ab.y * cb.x);

    // Project onto the plane of the two axes other than the dominant normal axis.
    auto project = [&](const D3DXVECTOR3& p, float& u, float& v) {
        if (nz >= nx && nz >= ny) {
            u = p.x;
            v = p.y;
        } else if (ny >= nz && ny >= nx) {
            u = p.x;
            v = p.z;
        } else {
            u = p.y;
            v = p.z;
        }
    };
    float pu, pv, au, av, bu, bv, cu, cv;
    project(point, pu, pv);
    project(a, au, av);
    project(b, bu, bv);
    project(c, cu, cv);

    int crossings = EdgeCrossesAbove(pu, pv, au, av, bu, bv) + EdgeCrossesAbove(pu, pv, bu, bv, cu, cv) +
                    EdgeCrossesAbove(pu, pv, cu, cv, au, av);
    return crossings == 1;
}

float ClampedAcos(float x) {
    return static_cast<float>(std::acos(ClampUnit(x)));
}

float ClampedAsin(float x) {
    return static_cast<float>(std::asin(ClampUnit(x)));
}
