/*
 * Builds the D3DXMATRIX operators and the matrix functions declared in D3DXMath.h, all in the
 * row-vector convention, where a point is (x, y, z, 1) x m. The compound and binary operators
 * reuse D3DXMatrixMultiply or element-wise loops. The determinant and the inverse share one set of
 * twelve 2x2 minors. Every builder except D3DXMatrixPerspectiveFovLH starts from identity and
 * writes only the entries that differ. Functions that read their inputs while building the result
 * do so in a local matrix and copy it at the end, so the output may be an input.
 */
#include "Platform/Math/D3DXMath.h"

#include <cmath>
#include <cstring>

// Copies 16 floats in row-major order (row 0 first), so f must point to at least that many.
D3DXMATRIX::D3DXMATRIX(const float* f) {
    std::memcpy(m, f, sizeof m);
}

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14,
                       float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34,
                       float f41, float f42, float f43, float f44)
    : m{{f11, f12, f13, f14}, {f21, f22, f23, f24}, {f31, f32, f33, f34}, {f41, f42, f43, f44}} {}

// this is both the output and the first factor; this works because Multiply builds the product in
// a local matrix before storing it, and this applies before mat.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
    D3DXMatrixMultiply(this, this, &mat);
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] += mat.m[r][c];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] -= mat.m[r][c];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
    for (auto& row : m)
        for (float& v : row)
            v *= f;
    return *this;
}

// Divides every entry by f; an f of 0 follows IEEE float rules for each entry, with no check.
D3DXMATRIX& D3DXMATRIX::operator/=(float f) {
    for (auto& row : m)
        for (float& v : row)
            v /= f;
    return *this;
}

// this is the left factor, so this transform applies first and mat after it.
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
    D3DXMATRIX result;
    D3DXMatrixMultiply(&result, this, &mat);
    return result;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const {
    D3DXMATRIX result = *this;
    return result += mat;
}

D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const {
    D3DXMATRIX result = *this;
    return result -= mat;
}

D3DXMATRIX D3DXMATRIX::operator*(float f) const {
    D3DXMATRIX result = *this;
    return result *= f;
}

D3DXMATRIX D3DXMATRIX::operator/(float f) const {
    D3DXMATRIX result = *this;
    return result /= f;
}

// Exact float comparison: -0 equals +0, and any not-a-number entry makes the matrices unequal.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != mat.m[r][c])
                return false;
    return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1.0f, 0.0f, 0.0f, 0.0f,
                      0.0f, 1.0f, 0.0f, 0.0f,
                      0.0f, 0.0f, 1.0f, 0.0f,
                      0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return *m == identity ? TRUE : FALSE;
}

// Entry (r, c) is row r of m1 dotted with column c of m2. Example: Translation(1, 0, 0) x
// Scaling(2, 2, 2) has fourth row (2, 0, 0, 1), so a point is moved first and scaled after.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    D3DXMATRIX result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.m[r][c] = m1->m[r][0] * m2->m[0][c] + m1->m[r][1] * m2->m[1][c] +
                             m1->m[r][2] * m2->m[2][c] + m1->m[r][3] * m2->m[3][c];
    *out = result;
    return out;
}

namespace {

// The 2x2 minors of the top two rows (s) and the bottom two rows (c); the determinant and
// every cofactor of a 4x4 matrix are sums of their products (Laplace expansion by the
// first two rows).
struct Minors {
    // Minors of rows 0 and 1 over column pairs (0,1), (0,2), (0,3), (1,2), (1,3), (2,3), in that
    // order.
    float s0, s1, s2, s3, s4, s5;
    // Minors of rows 2 and 3, numbered so that cN uses the two columns that s(5 - N) leaves out.
    float c0, c1, c2, c3, c4, c5;
};

Minors ComputeMinors(const D3DXMATRIX& a) {
    const auto& m = a.m;
    Minors k;
    k.s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    k.s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    k.s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    k.s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    k.s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    k.s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    k.c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    k.c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    k.c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    k.c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    k.c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    k.c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    return k;
}

// Pairs each top minor with its complementary bottom minor; the sign is the parity of the column
// split. For identity only s0 and c5 are 1, giving 1.
float DeterminantFromMinors(const Minors& k) {
    return k.s0 * k.c5 - k.s1 * k.c4 + k.s2 * k.c3 + k.s3 * k.c2 - k.s4 * k.c1 + k.s5 * k.c0;
}

}

float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    return DeterminantFromMinors(ComputeMinors(*m));
}

// Computes the adjugate (transposed cofactors) from the same minors as the determinant and scales
// it by 1 / det. Example: Scaling(2, 4, 1) has det 8, and r._11 = 4 * c5 / 8 = 0.5.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* mat) {
    const Minors k = ComputeMinors(*mat);
    const float det = DeterminantFromMinors(k);
    if (determinant)
        *determinant = det;
    // Only an exact zero fails; a nearly singular matrix still gets an inverse with very large
    // entries. *out is untouched here because the result is built in r.
    if (det == 0.0f)
        return nullptr;
    const float inv = 1.0f / det;
    const auto& m = mat->m;
    D3DXMATRIX r;
    // Result columns 0 and 1 combine bottom-row minors with entries of rows 0 and 1; columns 2 and
    // 3 combine top-row minors with entries of rows 2 and 3.
    r.m[0][0] = (m[1][1] * k.c5 - m[1][2] * k.c4 + m[1][3] * k.c3) * inv;
    r.m[0][1] = (-m[0][1] * k.c5 + m[0][2] * k.c4 - m[0][3] * k.c3) * inv;
    r.m[0][2] = (m[3][1] * k.s5 - m[3][2] * k.s4 + m[3][3] * k.s3) * inv;
    r.m[0][3] = (-m[2][1] * k.s5 + m[2][2] * k.s4 - m[2][3] * k.s3) * inv;
    r.m[1][0] = (-m[1][0] * k.c5 + m[1][2] * k.c2 - m[1][3] * k.c1) * inv;
    r.m[1][1] = (m[0][0] * k.c5 - m[0][2] * k.c2 + m[0][3] * k.c1) * inv;
    r.m[1][2] = (-m[3][0] * k.s5 + m[3][2] * k.s2 - m[3][3] * k.s1) * inv;
    r.m[1][3] = (m[2][0] * k.s5 - m[2][2] * k.s2 + m[2][3] * k.s1) * inv;
    r.m[2][0] = (m[1][0] * k.c4 - m[1][1] * k.c2 + m[1][3] * k.c0) * inv;
    r.m[2][1] = (-m[0][0] * k.c4 + m[0][1] * k.c2 - m[0][3] * k.c0) * inv;
    r.m[2][2] = (m[3][0] * k.s4 - m[3][1] * k.s2 + m[3][3] * k.s0) * inv;
    r.m[2][3] = (-m[2][0] * k.s4 + m[2][1] * k.s2 - m[2][3] * k.s0) * inv;
    r.m[3][0] = (-m[1][0] * k.c3 + m[1][1] * k.c1 - m[1][2] * k.c0) * inv;
    r.m[3][1] = (m[0][0] * k.c3 - m[0][1] * k.c1 + m[0][2] * k.c0) * inv;
    r.m[3][2] = (-m[3][0] * k.s3 + m[3][1] * k.s1 - m[3][2] * k.s0) * inv;
    r.m[3][3] = (m[2][0] * k.s3 - m[2][1] * k.s1 + m[2][2] * k.s0) * inv;
    *out = r;
    return out;
}

// Built in t so out may be m itself.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = m->m[c][r];
    *out = t;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    // The fourth row adds x, y, z to (v, 1) x m and leaves directions (w = 0) unmoved.
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    D3DXMatrixIdentity(out);
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

// At angle pi / 2, (0, 1, 0) picks row 2, (0, c, s), giving (0, 0, 1): y turns to z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    D3DXMatrixIdentity(out);
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

// At angle pi / 2, (1, 0, 0) picks row 1, (c, s, 0), giving (0, 1, 0): x turns to y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

// With axis (0, 0, 1) this reduces to _11 = c, _12 = s, _21 = -s, _22 = c, the same as RotationZ.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* v, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, v);
    const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    D3DXMatrixIdentity(out);
    out->_11 = t * n.x * n.x + c;
    out->_12 = t * n.x * n.y + s * n.z;
    out->_13 = t * n.x * n.z - s * n.y;
    out->_21 = t * n.y * n.x - s * n.z;
    out->_22 = t * n.y * n.y + c;
    out->_23 = t * n.y * n.z + s * n.x;
    out->_31 = t * n.z * n.x + s * n.y;
    out->_32 = t * n.z * n.y - s * n.x;
    out->_33 = t * n.z * n.z + c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    // RotationZ(roll) x RotationX(pitch) x RotationY(yaw), multiplied out.
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    const float sr = std::sin(roll), cr = std::cos(roll);
    D3DXMatrixIdentity(out);
    // Check: pitch pi / 2 alone gives row 2 = (0, 0, 1), as RotationX(pi / 2).
    out->_11 = cr * cy + sr * sp * sy;
    out->_12 = sr * cp;
    out->_13 = sr * sp * cy - cr * sy;
    out->_21 = cr * sp * sy - sr * cy;
    out->_22 = cr * cp;
    out->_23 = sr * sy + cr * sp * cy;
    out->_31 = cp * sy;
    out->_32 = -sp;
    out->_33 = cp * cy;
    return out;
}

// Exact only for a unit q; another length scales and skews. Example: q = (0, 0, sin 45°, cos 45°)
// gives _12 = 2zw = 1, so x goes to y, as RotationZ(pi / 2).
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    D3DXMatrixIdentity(out);
    out->_11 = 1.0f - 2.0f * (y * y + z * z);
    out->_12 = 2.0f * (x * y + z * w);
    out->_13 = 2.0f * (x * z - y * w);
    out->_21 = 2.0f * (x * y - z * w);
    out->_22 = 1.0f - 2.0f * (x * x + z * z);
    out->_23 = 2.0f * (y * z + x * w);
    out->_31 = 2.0f * (x * z + y * w);
    out->_32 = 2.0f * (y * z - x * w);
    out->_33 = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    const D3DXVECTOR3 e = *eye;
    D3DXVECTOR3 zAxis = *at - e, xAxis, yAxis;
    D3DXVec3Normalize(&zAxis, &zAxis);
    // up x forward gives the right axis; an up parallel to the view direction makes it zero, and
    // normalizing keeps it zero.
    D3DXVec3Cross(&xAxis, up, &zAxis);
    D3DXVec3Normalize(&xAxis, &xAxis);
    // Needs no normalization: both factors are unit and at right angles.
    D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
    *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0.0f,
                      xAxis.y, yAxis.y, zAxis.y, 0.0f,
                      xAxis.z, yAxis.z, zAxis.z, 0.0f,
                      -D3DXVec3Dot(&xAxis, &e), -D3DXVec3Dot(&yAxis, &e), -D3DXVec3Dot(&zAxis, &e), 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear,
                                       float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    *out = D3DXMATRIX();
    out->_11 = yScale / aspect;
    out->_22 = yScale;
    out->_33 = zFar / (zFar - zNear);
    // Copies view z into w for the divide. Example: near 1, far 101 gives _33 = 1.01, _43 = -1.01;
    // z 1 gives 0 / 1 = 0 and z 101 gives 101 / 101 = 1.
    out->_34 = 1.0f;
    out->_43 = zNear * zFar / (zNear - zFar);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zNear, float zFar) {
    D3DXMatrixIdentity(out);
    out->_11 = 2.0f / w;
    out->_22 = 2.0f / h;
    // Example: zNear 0, zFar 10 gives _33 = 0.1 and _43 = 0, so z 10 maps to 1.
    out->_33 = 1.0f / (zFar - zNear);
    out->_43 = zNear / (zNear - zFar);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t,
                                       float zNear, float zFar) {
    D3DXMatrixIdentity(out);
    out->_11 = 2.0f / (r - l);
    out->_22 = 2.0f / (t - b);
    out->_33 = 1.0f / (zFar - zNear);
    // Example: l 0, r 640 gives _11 = 1 / 320 and _41 = -1, so x 0 maps to -1 and x 640 to 1.
    out->_41 = (l + r) / (l - r);
    out->_42 = (t + b) / (b - t);
    out->_43 = zNear / (zNear - zFar);
    return out;
}

D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane) {
    // dot(P, L) x identity - P^T L, where row i of P^T L is the plane component i times L.
    // A point p comes out as dot(P, L) p - dot(P, p) L, which lies on the plane.
    D3DXPLANE p;
    // Normalized first so the plane distance and the w of the result are in the units of the
    // normal's length 1.
    D3DXPlaneNormalize(&p, plane);
    const D3DXVECTOR4 l = *light;
    // For a directional light this is the cosine-like term between the light and the normal; a
    // light parallel to the plane makes it 0.
    const float dot = D3DXPlaneDot(&p, &l);
    const float planeRow[4] = {p.a, p.b, p.c, p.d};
    const float lightCol[4] = {l.x, l.y, l.z, l.w};
    D3DXMATRIX result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.m[r][c] = (r == c ? dot : 0.0f) - planeRow[r] * lightCol[c];
    *out = result;
    return out;
}
