/*
 * Tests points and directions against planes, builds planes, intersects lines with them, and
 * converts and blends colours. The plane builders get their normal from D3DXVec3Cross and
 * D3DXVec3Normalize, and the line intersection reuses the coordinate and normal dot products
 * defined first.
 */
#include "Platform/Math/D3DXMath.h"

#include <cmath>

float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z;
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    // d is divided too, so the plane keeps its place: (0, 0, 2, 4) becomes (0, 0, 1, 2). A zero
    // normal gives the all-zero plane.
    const float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = length == 0.0f ? D3DXPLANE() : *p / length;
    return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    const D3DXVECTOR3 n = *normal;
    *out = D3DXPLANE(n.x, n.y, n.z, -D3DXVec3Dot(point, &n));
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                               const D3DXVECTOR3* v3) {
    const D3DXVECTOR3 origin = *v1, edge1 = *v2 - *v1, edge2 = *v3 - *v1;
    D3DXVECTOR3 normal;
    D3DXVec3Cross(&normal, &edge1, &edge2);
    D3DXVec3Normalize(&normal, &normal);
    return D3DXPlaneFromPointNormal(out, &origin, &normal);
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
    const D3DXVECTOR3 direction = *v2 - *v1;
    const float along = D3DXPlaneDotNormal(p, &direction);
    // A line parallel to the plane leaves out unwritten.
    if (along == 0.0f)
        return nullptr;
    const float t = D3DXPlaneDotCoord(p, v1) / along;
    *out = *v1 - direction * t;
    return out;
}

D3DXCOLOR::D3DXCOLOR(D3DCOLOR argb) {
    const float scale = 1.0f / 255.0f;
    r = scale * static_cast<float>((argb >> 16) & 0xffu);
    g = scale * static_cast<float>((argb >> 8) & 0xffu);
    b = scale * static_cast<float>(argb & 0xffu);
    a = scale * static_cast<float>((argb >> 24) & 0xffu);
}

namespace {

DWORD PackChannel(float v) {
    // The comparisons also send a not-a-number to 0.
    if (v >= 1.0f)
        return 0xffu;
    if (!(v > 0.0f))
        return 0u;
    // Adding 0.5 before truncating rounds to nearest, so 0.5 packs to 128.
    return static_cast<DWORD>(v * 255.0f + 0.5f);
}

}

D3DXCOLOR::operator D3DCOLOR() const {
    return D3DCOLOR_ARGB(PackChannel(a), PackChannel(r), PackChannel(g), PackChannel(b));
}

D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2, float s) {
    *out = *c1 + (*c2 - *c1) * s;
    return out;
}
