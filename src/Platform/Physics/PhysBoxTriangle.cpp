#include "Platform/Physics/PhysBoxTriangle.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Everything below works in the box's own space, where its axes are x, y and z; it runs for
// every triangle near every box in every step.

inline float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Keeps the part of the polygon on the inner side of the plane through `at` with normal `inward`.
int Clip(const D3DXVECTOR3* in, int count, const D3DXVECTOR3& at, const D3DXVECTOR3& inward, D3DXVECTOR3* out) {
    int written = 0;
    float da = Dot(inward, in[0] - at);
    for (int i = 0; i < count; ++i) {
        const D3DXVECTOR3& a = in[i];
        const D3DXVECTOR3& b = in[i + 1 < count ? i + 1 : 0];
        const float db = Dot(inward, b - at);
        if (da >= 0.0f)
            out[written++] = a;
        if ((da >= 0.0f) != (db >= 0.0f))
            out[written++] = a + (b - a) * (da / (da - db));
        da = db;
    }
    return written;
}

}

int PhysBoxTriangleContacts(const D3DXVECTOR3& centre, const D3DXVECTOR3 axes[3], const D3DXVECTOR3& halfSizes,
                            const D3DXVECTOR3 triangle[3], float threshold, D3DXVECTOR3* normal,
                            SPhysBoxTrianglePoint points[PHYS_BOX_TRIANGLE_MAX_POINTS]) {
    D3DXVECTOR3 p[3];
    for (int k = 0; k < 3; ++k) {
        const D3DXVECTOR3 d = triangle[k] - centre;
        p[k] = D3DXVECTOR3(Dot(d, axes[0]), Dot(d, axes[1]), Dot(d, axes[2]));
    }
    const D3DXVECTOR3& h = halfSizes;

    // Quick rejections: the triangle's bounds against the box, then the distance of its plane.
    // Past them, every point made below is a point of the box's surface within the threshold
    // of the triangle itself, so no further separation test is needed.
    for (int i = 0; i < 3; ++i) {
        const float low = std::min(p[0][i], std::min(p[1][i], p[2][i]));
        const float high = std::max(p[0][i], std::max(p[1][i], p[2][i]));
        if (low > h[i] + threshold || high < -h[i] - threshold)
            return 0;
    }

    const D3DXVECTOR3 edges[3] = {p[1] - p[0], p[2] - p[1], p[0] - p[2]};
    D3DXVECTOR3 n = Cross(edges[0], p[2] - p[0]);
    const float area = std::sqrt(Dot(n, n));
    if (!(area > 1e-12f))
        return 0;
    n = n / area;
    // Turned to the side of the plane the box's centre (the origin here) is on.
    float height = -Dot(n, p[0]);
    if (height < 0.0f) {
        n = -n;
        height = -height;
    }
    const float reach = h.x * std::fabs(n.x) + h.y * std::fabs(n.y) + h.z * std::fabs(n.z);
    if (height > reach + threshold)
        return 0;

    // The incident face: the box face whose outward normal points most against n.
    int along = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(n[i]) > std::fabs(n[along]))
            along = i;
    }
    const int first = (along + 1) % 3, second = (along + 2) % 3;
    // Two buffers in turn: each clip writes into the other.
    D3DXVECTOR3 buffers[2][PHYS_BOX_TRIANGLE_MAX_POINTS];
    D3DXVECTOR3* polygon = buffers[0];
    D3DXVECTOR3* spare = buffers[1];
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int corner = 0; corner < 4; ++corner) {
        D3DXVECTOR3& q = polygon[corner];
        q[along] = n[along] > 0.0f ? -h[along] : h[along];
        q[first] = signs[corner][0] * h[first];
        q[second] = signs[corner][1] * h[second];
    }
    int count = 4;

    // Clipped to the prism over the triangle: the side planes through its edges, facing inwards.
    const float winding = Dot(Cross(n, edges[0]), p[2] - p[0]) >= 0.0f ? 1.0f : -1.0f;
    for (int k = 0; k < 3 && count > 0; ++k) {
        count = Clip(polygon, count, p[k], Cross(n, edges[k]) * winding, spare);
        std::swap(polygon, spare);
    }

    int written = 0;
    for (int i = 0; i < count; ++i) {
        const float depth = Dot(n, polygon[i] - p[0]);
        if (depth > threshold)
            continue;
        const D3DXVECTOR3 q = polygon[i] - n * depth;
        points[written].pointOnTriangle = centre + axes[0] * q.x + axes[1] * q.y + axes[2] * q.z;
        points[written].depth = depth;
        ++written;
    }
    *normal = axes[0] * n.x + axes[1] * n.y + axes[2] * n.z;
    return written;
}
