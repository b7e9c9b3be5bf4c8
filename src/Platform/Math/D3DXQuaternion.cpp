/*
 * Builds, combines and interpolates rotation quaternions. The * operators go through
 * D3DXQuaternionMultiply, which copies both inputs before writing, so out may alias either one.
 * Length and normalization reuse the 4D dot product, and slerp blends two quaternions with weights
 * taken from the angle between them.
 */
#include "Platform/Math/D3DXMath.h"

#include <cmath>

D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    D3DXQUATERNION result;
    D3DXQuaternionMultiply(&result, this, &q);
    return result;
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* q) {
    // The comparison is exact, so (0, 0, 0, -1), the same rotation, gives FALSE.
    return *q == D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f) ? TRUE : FALSE;
}

float D3DXQuaternionDot(const D3DXQUATERNION* q1, const D3DXQUATERNION* q2) {
    return q1->x * q2->x + q1->y * q2->y + q1->z * q2->z + q1->w * q2->w;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) {
    return std::sqrt(D3DXQuaternionLengthSq(q));
}

float D3DXQuaternionLengthSq(const D3DXQUATERNION* q) {
    return D3DXQuaternionDot(q, q);
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float length = D3DXQuaternionLength(q);
    *out = length == 0.0f ? D3DXQUATERNION() : *q / length;
    return out;
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                       const D3DXQUATERNION* q2) {
    // Computes the Hamilton product q2 q1, read from copies so out may be q1 or q2, as operator*=
    // passes this for both.
    const D3DXQUATERNION a = *q2, b = *q1;
    *out = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* v, float angle) {
    D3DXVECTOR3 n;
    // A zero axis normalizes to zero, leaving only w = cos(angle / 2). An angle of pi about (0, 0,
    // 2) gives (0, 0, 1, 0).
    D3DXVec3Normalize(&n, v);
    const float s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* mat) {
    // Takes the square root of the largest of 4w^2, 4x^2, 4y^2, 4z^2 (from the trace and
    // the diagonal) so the division below is by the largest available value.
    const auto& m = mat->m;
    // For a pure rotation in the upper 3x3 this is 4w^2; row 4 and column 4 are never read. For
    // the identity, trace is 4 and s is 4, giving (0, 0, 0, 1).
    const float trace = m[0][0] + m[1][1] + m[2][2] + 1.0f;
    D3DXQUATERNION q;
    if (trace > 1.0f) {
        const float s = 2.0f * std::sqrt(trace);
        q = D3DXQUATERNION((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s,
                           (m[0][1] - m[1][0]) / s, 0.25f * s);
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        // Here s is 4x, and in the branches below it is 4y or 4z, picked by the largest diagonal
        // entry.
        const float s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
        q = D3DXQUATERNION(0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s,
                           (m[1][2] - m[2][1]) / s);
    } else if (m[1][1] > m[2][2]) {
        const float s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
        q = D3DXQUATERNION((m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s,
                           (m[2][0] - m[0][2]) / s);
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
        q = D3DXQUATERNION((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s,
                           (m[0][1] - m[1][0]) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch,
                                                   float roll) {
    // Roll, then pitch, then yaw, multiplied out from the three half-angle quaternions.
    const float sy = std::sin(yaw / 2.0f), cy = std::cos(yaw / 2.0f);
    // Yaw pi alone gives (0, 1, 0, 0), a half turn about y; pitch pi alone gives (1, 0, 0, 0), and
    // roll pi alone gives (0, 0, 1, 0).
    const float sp = std::sin(pitch / 2.0f), cp = std::cos(pitch / 2.0f);
    const float sr = std::sin(roll / 2.0f), cr = std::cos(roll / 2.0f);
    *out = D3DXQUATERNION(sy * cp * sr + cy * sp * cr,
                          sy * cp * cr - cy * sp * sr,
                          cy * cp * sr - sy * sp * cr,
                          cy * cp * cr + sy * sp * sr);
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                    const D3DXQUATERNION* q2, float t) {
    // q and -q are the same rotation: flip q2 to the hemisphere of q1 for the shorter arc.
    float dot = D3DXQuaternionDot(q1, q2);
    float sign = 1.0f;
    if (dot < 0.0f) {
        sign = -1.0f;
        dot = -dot;
    }
    // Neither path clamps t.
    float w1 = 1.0f - t, w2 = t;
    // Below this angle sin(theta) loses precision; the chord is as good as the arc there.
    if (1.0f - dot > 0.001f) {
        const float theta = std::acos(dot);
        const float sinTheta = std::sin(theta);
        // With dot 0 and t 0.5, both weights are sin(pi/4) / 1, about 0.7071, so the result keeps
        // unit length.
        w1 = std::sin(theta * w1) / sinTheta;
        w2 = std::sin(theta * w2) / sinTheta;
    }
    *out = *q1 * w1 + *q2 * (sign * w2);
    return out;
}
