/*
 * Provides component-wise arithmetic, products, lengths and matrix transforms for 2-, 3- and
 * 4-component vectors. The functions that take out write their result there and return it. Lengths
 * are built on the squared lengths, and the Normalize functions share one zero-length rule. The
 * 3-component point transforms go through D3DXVec4Transform with w set to 1; the normal transform
 * instead reads only the upper 3x3.
 */
#include "Platform/Math/D3DXMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Divides by the length, or gives zero for a zero vector (the library's rule, which keeps
// not-a-numbers out of callers that normalize a degenerate direction).
template <typename V>
V NormalizedOrZero(const V& v, float length) {
    if (length == 0.0f)
        return V{};
    return v / length;
}

}

D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
    *out = *v1 + *v2;
    return out;
}

D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
    *out = *v1 - *v2;
    return out;
}

D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s) {
    *out = *v * s;
    return out;
}

float D3DXVec2Dot(const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
    return v1->x * v2->x + v1->y * v2->y;
}

float D3DXVec2CCW(const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
    // Gives the z of the 3D cross product of (x, y, 0) vectors: (1, 0) and (0, 1) give 1, the
    // swapped order gives -1, and parallel vectors give zero.
    return v1->x * v2->y - v1->y * v2->x;
}

float D3DXVec2Length(const D3DXVECTOR2* v) {
    return std::sqrt(D3DXVec2LengthSq(v));
}

float D3DXVec2LengthSq(const D3DXVECTOR2* v) {
    return v->x * v->x + v->y * v->y;
}

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    *out = NormalizedOrZero(*v, D3DXVec2Length(v));
    return out;
}

D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2, float s) {
    *out = *v1 + (*v2 - *v1) * s;
    return out;
}

D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
    *out = D3DXVECTOR2(std::min(v1->x, v2->x), std::min(v1->y, v2->y));
    return out;
}

D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
    *out = D3DXVECTOR2(std::max(v1->x, v2->x), std::max(v1->y, v2->y));
    return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    *out = *v1 + *v2;
    return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    *out = *v1 - *v2;
    return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
    *out = *v * s;
    return out;
}

float D3DXVec3Dot(const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    return v1->x * v2->x + v1->y * v2->y + v1->z * v2->z;
}

// With v1 as the x axis and v2 as the y axis the result is (0, 0, 1); swapping the inputs negates
// it.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    *out = D3DXVECTOR3(v1->y * v2->z - v1->z * v2->y,
                       v1->z * v2->x - v1->x * v2->z,
                       v1->x * v2->y - v1->y * v2->x);
    return out;
}

float D3DXVec3Length(const D3DXVECTOR3* v) {
    return std::sqrt(D3DXVec3LengthSq(v));
}

float D3DXVec3LengthSq(const D3DXVECTOR3* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    *out = NormalizedOrZero(*v, D3DXVec3Length(v));
    return out;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, float s) {
    *out = *v1 + (*v2 - *v1) * s;
    return out;
}

D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    *out = D3DXVECTOR3(std::min(v1->x, v2->x), std::min(v1->y, v2->y), std::min(v1->z, v2->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    *out = D3DXVECTOR3(std::max(v1->x, v2->x), std::max(v1->y, v2->y), std::max(v1->z, v2->z));
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // w = 1 makes the fourth row, the translation, count in full.
    const D3DXVECTOR4 point(*v, 1.0f);
    return D3DXVec4Transform(out, &point, m);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, v, m);
    *out = D3DXVECTOR3(h.x / h.w, h.y / h.w, h.z / h.w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // Reads the upper 3x3 only, so directions turn and scale but ignore translation. Copying first
    // lets out alias v.
    const D3DXVECTOR3 n = *v;
    *out = D3DXVECTOR3(n.x * m->_11 + n.y * m->_21 + n.z * m->_31,
                       n.x * m->_12 + n.y * m->_22 + n.z * m->_32,
                       n.x * m->_13 + n.y * m->_23 + n.z * m->_33);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* in,
                                         UINT inStride, const D3DXMATRIX* m, UINT n) {
    // Vertex layouts give strides that need not keep floats aligned: copy through locals.
    auto* dst = reinterpret_cast<unsigned char*>(out);
    const auto* src = reinterpret_cast<const unsigned char*>(in);
    for (UINT i = 0; i < n; ++i) {
        D3DXVECTOR3 v;
        // The index is widened to size_t before multiplying, so the offset does not wrap at the
        // UINT range where size_t is wider.
        std::memcpy(&v, src + static_cast<std::size_t>(i) * inStride, sizeof v);
        // Passing v as both input and output works because the transform first reads it into a
        // separate 4D value.
        D3DXVec3TransformCoord(&v, &v, m);
        std::memcpy(dst + static_cast<std::size_t>(i) * outStride, &v, sizeof v);
    }
    return out;
}

D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
    *out = *v1 + *v2;
    return out;
}

D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
    *out = *v1 - *v2;
    return out;
}

D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s) {
    *out = *v * s;
    return out;
}

float D3DXVec4Dot(const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
    return v1->x * v2->x + v1->y * v2->y + v1->z * v2->z + v1->w * v2->w;
}

D3DXVECTOR4* D3DXVec4Cross(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2,
                           const D3DXVECTOR4* v3) {
    // Cofactor expansion of the 4x4 determinant whose rows are the unit axes, v1, v2, v3,
    // built from the 2x2 minors of v2 and v3.
    const D3DXVECTOR4 a = *v1, b = *v2, c = *v3;
    const float zw = b.z * c.w - c.z * b.w;
    const float yw = b.y * c.w - c.y * b.w;
    const float yz = b.y * c.z - c.y * b.z;
    const float xw = b.x * c.w - c.x * b.w;
    const float xz = b.x * c.z - c.x * b.z;
    const float xy = b.x * c.y - c.x * b.y;
    *out = D3DXVECTOR4(a.y * zw - a.z * yw + a.w * yz,
                       -(a.x * zw - a.z * xw + a.w * xz),
                       a.x * yw - a.y * xw + a.w * xy,
                       -(a.x * yz - a.y * xz + a.z * xy));
    return out;
}

float D3DXVec4Length(const D3DXVECTOR4* v) {
    return std::sqrt(D3DXVec4LengthSq(v));
}

float D3DXVec4LengthSq(const D3DXVECTOR4* v) {
    return D3DXVec4Dot(v, v);
}

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    *out = NormalizedOrZero(*v, D3DXVec4Length(v));
    return out;
}

D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, float s) {
    *out = *v1 + (*v2 - *v1) * s;
    return out;
}

D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
    *out = D3DXVECTOR4(std::min(v1->x, v2->x), std::min(v1->y, v2->y), std::min(v1->z, v2->z),
                       std::min(v1->w, v2->w));
    return out;
}

D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
    *out = D3DXVECTOR4(std::max(v1->x, v2->x), std::max(v1->y, v2->y), std::max(v1->z, v2->z),
                       std::max(v1->w, v2->w));
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    // v is copied first so out may alias it. Each output component is v dotted with one matrix
    // column.
    const D3DXVECTOR4 p = *v;
    *out = D3DXVECTOR4(p.x * m->_11 + p.y * m->_21 + p.z * m->_31 + p.w * m->_41,
                       p.x * m->_12 + p.y * m->_22 + p.z * m->_32 + p.w * m->_42,
                       p.x * m->_13 + p.y * m->_23 + p.z * m->_33 + p.w * m->_43,
                       p.x * m->_14 + p.y * m->_24 + p.z * m->_34 + p.w * m->_44);
    return out;
}
