/*
 * Checks the vector helpers in two, three and four dimensions against hand-worked values. It
 * covers arithmetic and operators, cross products, normalize including the zero vector, and lerp,
 * min and max. It also covers matrix transforms of points, directions and homogeneous vectors, and
 * the strided array transform, in place as well.
 */
#include "Platform/Math/D3DXMath.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "MathExpect.h"

TEST(D3DXVector, ArithmeticMatchesHandValues) {
    const D3DXVECTOR3 a(1.0f, 2.0f, 3.0f), b(4.0f, -5.0f, 6.0f);
    D3DXVECTOR3 out;
    EXPECT_EQ(*D3DXVec3Add(&out, &a, &b), D3DXVECTOR3(5.0f, -3.0f, 9.0f));
    EXPECT_EQ(*D3DXVec3Subtract(&out, &a, &b), D3DXVECTOR3(-3.0f, 7.0f, -3.0f));
    EXPECT_EQ(*D3DXVec3Scale(&out, &a, -2.0f), D3DXVECTOR3(-2.0f, -4.0f, -6.0f));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_EQ(a / 2.0f, D3DXVECTOR3(0.5f, 1.0f, 1.5f));
    EXPECT_EQ(-a, D3DXVECTOR3(-1.0f, -2.0f, -3.0f));
    // 1 * 4 + 2 * -5 + 3 * 6 = 12; |a|^2 = 1 + 4 + 9 = 14; |b|^2 = 16 + 25 + 36 = 77.
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 12.0f);
    EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&a), 14.0f);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&b), std::sqrt(77.0f));

    D3DXVECTOR3 c = a;
    c += b;
    c -= a;
    c *= 2.0f;
    c /= 4.0f;
    // ((a + b) - a) * 2 / 4 = b / 2. These values stay exact in float, so EXPECT_EQ holds.
    EXPECT_EQ(c, b * 0.5f);
    EXPECT_NE(c, b);

    // The float* conversion exposes the components in order, as vertex and shader code expect.
    const float* f = a;
    EXPECT_EQ(f[2], 3.0f);
    EXPECT_EQ(D3DXVECTOR3(f), a);
    EXPECT_EQ(D3DXVECTOR3(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST(D3DXVector, CrossProductsAreLeftHanded) {
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // (1, 2, 3) x (4, 5, 6) = (2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4) = (-3, 6, -3).
    // Swapping the operands negates the result, as y x x = -z shows.
    const struct { D3DXVECTOR3 a, b, want; } cases[] = {
        {x, y, z}, {y, z, x}, {z, x, y}, {y, x, -z},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 out;
        EXPECT_EQ(*D3DXVec3Cross(&out, &c.a, &c.b), c.want);
    }

    // Output aliasing an input still sees the original input.
    D3DXVECTOR3 v = x;
    D3DXVec3Cross(&v, &v, &y);
    EXPECT_EQ(v, z);

    const D3DXVECTOR2 u(1, 0), w(0, 1);
    // CCW is u.x * w.y - u.y * w.x, the z of the 2D cross: +1 for x then y, -1 the other way.
    EXPECT_FLOAT_EQ(D3DXVec2CCW(&u, &w), 1.0f);
    EXPECT_FLOAT_EQ(D3DXVec2CCW(&w, &u), -1.0f);
}

TEST(D3DXVector, Vec4CrossIsOrthogonalToItsArguments) {
    const D3DXVECTOR4 ex(1, 0, 0, 0), ey(0, 1, 0, 0), ez(0, 0, 1, 0);
    D3DXVECTOR4 out;
    EXPECT_EQ(*D3DXVec4Cross(&out, &ex, &ey, &ez), D3DXVECTOR4(0, 0, 0, -1));

    const D3DXVECTOR4 a(1, 2, 3, 4), b(-2, 0, 5, 1), c(3, -1, 2, 7);
    D3DXVec4Cross(&out, &a, &b, &c);
    // A length above 1 rules out a zero result, which would pass the orthogonality checks
    // trivially. The tolerance of 1e-3 allows for products of these larger components.
    EXPECT_GT(D3DXVec4Length(&out), 1.0f);
    for (const D3DXVECTOR4* v : {&a, &b, &c})
        EXPECT_NEAR(D3DXVec4Dot(&out, v), 0.0f, 1e-3f);
}

TEST(D3DXVector, NormalizeGivesUnitLengthAndKeepsZeroAtZero) {
    const struct { D3DXVECTOR3 in, want; } cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
        {{1e-20f, 0, 0}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    // 1e-20 squared is 1e-40, below the smallest normal float, yet the expected result is still
    // (1, 0, 0): only the exact zero vector maps to zero.
    for (const auto& c : cases) {
        D3DXVECTOR3 out;
        D3DXVec3Normalize(&out, &c.in);
        ExpectNear(out, c.want);
    }

    const D3DXVECTOR2 zero2;
    // The output is pre-filled with 9s, so getting zero back shows it was written.
    D3DXVECTOR2 out2(9, 9);
    EXPECT_EQ(*D3DXVec2Normalize(&out2, &zero2), zero2);
    const D3DXVECTOR2 v2(-3, 4);
    D3DXVec2Normalize(&out2, &v2);
    EXPECT_FLOAT_EQ(out2.x, -0.6f);
    EXPECT_FLOAT_EQ(out2.y, 0.8f);

    const D3DXVECTOR4 zero4;
    D3DXVECTOR4 out4(9, 9, 9, 9);
    EXPECT_EQ(*D3DXVec4Normalize(&out4, &zero4), zero4);
    const D3DXVECTOR4 v4(1, 1, 1, 1);
    ExpectNear(*D3DXVec4Normalize(&out4, &v4), D3DXVECTOR4(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(D3DXVector, LerpMinimizeMaximize) {
    const D3DXVECTOR3 a(0, 10, -4), b(2, -10, 4);
    // Lerp is a + s (b - a) with no clamp on s. For s = 2 that gives (0 + 4, 10 - 40, -4 + 16) =
    // (4, -30, 12); for s = -1 it gives (-2, 30, -12).
    const struct { float s; D3DXVECTOR3 want; } lerps[] = {
        {0.0f, a}, {1.0f, b}, {0.25f, {0.5f, 5, -2}}, {2.0f, {4, -30, 12}}, {-1.0f, {-2, 30, -12}},
    };
    for (const auto& c : lerps) {
        D3DXVECTOR3 out;
        ExpectNear(*D3DXVec3Lerp(&out, &a, &b, c.s), c.want);
    }

    D3DXVECTOR3 lo, hi;
    EXPECT_EQ(*D3DXVec3Minimize(&lo, &a, &b), D3DXVECTOR3(0, -10, -4));
    EXPECT_EQ(*D3DXVec3Maximize(&hi, &a, &b), D3DXVECTOR3(2, 10, 4));

    const D3DXVECTOR2 p(1, -1), q(-1, 1);
    D3DXVECTOR2 out2;
    EXPECT_EQ(*D3DXVec2Minimize(&out2, &p, &q), D3DXVECTOR2(-1, -1));
    EXPECT_EQ(*D3DXVec2Maximize(&out2, &p, &q), D3DXVECTOR2(1, 1));
    EXPECT_EQ(*D3DXVec2Lerp(&out2, &p, &q, 0.5f), D3DXVECTOR2(0, 0));

    const D3DXVECTOR4 r(1, 2, 3, 4), s(4, 3, 2, 1);
    D3DXVECTOR4 out4;
    EXPECT_EQ(*D3DXVec4Minimize(&out4, &r, &s), D3DXVECTOR4(1, 2, 2, 1));
    EXPECT_EQ(*D3DXVec4Maximize(&out4, &r, &s), D3DXVECTOR4(4, 3, 3, 4));
    EXPECT_EQ(*D3DXVec4Lerp(&out4, &r, &s, 0.5f), D3DXVECTOR4(2.5f, 2.5f, 2.5f, 2.5f));
}

TEST(D3DXVector, TransformsTreatPointsDirectionsAndHomogeneousVectors) {
    // Scale by 2, then translate by (10, 20, 30), with w = 2 for every point (a uniform
    // homogeneous scale) so the divide of TransformCoord is visible.
    const D3DXMATRIX m(2, 0, 0, 0,
                       0, 2, 0, 0,
                       0, 0, 2, 0,
                       10, 20, 30, 2);
    const D3DXVECTOR3 p(1, 2, 3);

    D3DXVECTOR4 h;
    // As a row vector times the matrix, (1, 2, 3, 1) gives (2 + 10, 4 + 20, 6 + 30, 2).
    // TransformCoord divides by that w = 2 to get (6, 12, 18). TransformNormal uses only the upper
    // 3x3, giving (2, 4, 6). A vector with w = 0 skips the translation row the same way.
    ExpectNear(*D3DXVec3Transform(&h, &p, &m), D3DXVECTOR4(12, 24, 36, 2));
    D3DXVECTOR3 out;
    ExpectNear(*D3DXVec3TransformCoord(&out, &p, &m), D3DXVECTOR3(6, 12, 18));
    ExpectNear(*D3DXVec3TransformNormal(&out, &p, &m), D3DXVECTOR3(2, 4, 6));
    const D3DXVECTOR4 dir(1, 2, 3, 0);
    ExpectNear(*D3DXVec4Transform(&h, &dir, &m), D3DXVECTOR4(2, 4, 6, 0));

    // In place.
    out = p;
    D3DXVec3TransformCoord(&out, &out, &m);
    ExpectNear(out, D3DXVECTOR3(6, 12, 18));
}

TEST(D3DXVector, TransformCoordArrayFollowsBothStrides) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);

    // A 48-byte vertex with the position first; the other fields must stay untouched.
    struct Vertex {
        D3DXVECTOR3 position;
        float rest[9];
    };
    // Twelve bytes of position plus nine floats fill exactly 48 bytes, so sizeof(Vertex) is the
    // stride that steps over rest.
    static_assert(sizeof(Vertex) == 48);
    Vertex in[3];
    for (int i = 0; i < 3; ++i) {
        in[i].position = D3DXVECTOR3(float(i), float(10 * i), float(100 * i));
        for (float& f : in[i].rest)
            f = -7.0f;
    }

    // Strided in, packed out.
    D3DXVECTOR3 packed[3];
    // The arguments are output, output stride, input, input stride, matrix and count; the call
    // returns its output pointer.
    EXPECT_EQ(D3DXVec3TransformCoordArray(packed, sizeof(D3DXVECTOR3), &in[0].position, sizeof(Vertex), &m, 3), packed);
    for (int i = 0; i < 3; ++i)
        ExpectNear(packed[i], D3DXVECTOR3(float(i) + 1, float(10 * i) + 2, float(100 * i) + 3));

    // In place over the vertices.
    D3DXVec3TransformCoordArray(&in[0].position, sizeof(Vertex), &in[0].position, sizeof(Vertex), &m, 3);
    for (int i = 0; i < 3; ++i) {
        ExpectNear(in[i].position, packed[i]);
        for (float f : in[i].rest)
            EXPECT_EQ(f, -7.0f);
    }

    // An odd stride leaves the floats unaligned; only the first n entries are written.
    const std::size_t stride = 13;
    std::vector<unsigned char> bytes(stride * 3, 0xAB);
    const D3DXVECTOR3 src[2] = {{0, 0, 0}, {5, 5, 5}};
    D3DXVec3TransformCoordArray(reinterpret_cast<D3DXVECTOR3*>(bytes.data()), stride, src, sizeof(D3DXVECTOR3), &m, 2);
    D3DXVECTOR3 got;
    // memcpy reads the unaligned floats out. (5, 5, 5) plus (1, 2, 3) is (6, 7, 8).
    std::memcpy(&got, bytes.data() + stride, sizeof got);
    ExpectNear(got, D3DXVECTOR3(6, 7, 8));
    EXPECT_EQ(bytes[2 * stride], 0xAB);
    EXPECT_EQ(bytes[stride * 3 - 1], 0xAB);
}
