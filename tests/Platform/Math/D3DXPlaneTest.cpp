/*
 * Checks the plane helpers, the D3DCOLOR packing macros, D3DXCOLOR's conversions both ways and
 * colour lerp against hand-worked values. Cases sit in small tables that are looped over. Planes
 * are compared through the local ExpectNear overload and vectors through MathExpect.h.
 */
#include "Platform/Math/D3DXMath.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "MathExpect.h"

namespace {

void ExpectNear(const D3DXPLANE& got, const D3DXPLANE& want) {
    EXPECT_NEAR(got.a, want.a, MATH_TOLERANCE);
    EXPECT_NEAR(got.b, want.b, MATH_TOLERANCE);
    EXPECT_NEAR(got.c, want.c, MATH_TOLERANCE);
    EXPECT_NEAR(got.d, want.d, MATH_TOLERANCE);
}

}

TEST(D3DXPlane, DotProductsAndNormalize) {
    const D3DXPLANE p(0, 0, -2, 1);  // z = 0.5, normal toward -z
    const D3DXVECTOR3 above(3, 4, 2);
    const D3DXVECTOR4 h(3, 4, 2, 0.5f);
    // DotCoord takes the vector as a point with w = 1: -2 * 2 + 1 = -3. DotNormal drops d, giving
    // -4. Dot uses the given w: -4 + 0.5 = -3.5.
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&p, &above), -3.0f);
    EXPECT_FLOAT_EQ(D3DXPlaneDotNormal(&p, &above), -4.0f);
    EXPECT_FLOAT_EQ(D3DXPlaneDot(&p, &h), -3.5f);

    // Normalize divides all four fields by the length of (a, b, c), so (3, 0, 4, 10) / 5 = (0.6,
    // 0, 0.8, 2). A zero normal gives the all-zero plane, d included.
    const struct { D3DXPLANE in, want; } cases[] = {
        {p, {0, 0, -1, 0.5f}},
        {{3, 0, 4, 10}, {0.6f, 0, 0.8f, 2}},
        {{0, 0, 0, 7}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        D3DXPLANE out;
        ExpectNear(*D3DXPlaneNormalize(&out, &c.in), c.want);
    }
}

TEST(D3DXPlane, FromPointsAndFromPointNormal) {
    // The normal is (b - a) x (c - a), so swapping two points flips the plane.
    const D3DXVECTOR3 a(0, 0, 2), b(1, 0, 2), c(0, 1, 2);
    D3DXPLANE plane;
    // Here b - a = (1, 0, 0) and c - a = (0, 1, 0), so n = (0, 0, 1) and d = -(n . a) = -2.
    ExpectNear(*D3DXPlaneFromPoints(&plane, &a, &b, &c), {0, 0, 1, -2});
    ExpectNear(*D3DXPlaneFromPoints(&plane, &a, &c, &b), {0, 0, -1, 2});

    const D3DXVECTOR3 p(5, -1, 3), q(-2, 4, 1), r(0, 7, -6);
    // Every point must lie on the result, and the normal must have unit length; 1e-4 allows for
    // rounding with coordinates up to 7.
    D3DXPlaneFromPoints(&plane, &p, &q, &r);
    for (const D3DXVECTOR3* v : {&p, &q, &r})
        EXPECT_NEAR(D3DXPlaneDotCoord(&plane, v), 0.0f, 1e-4f);
    const D3DXVECTOR3 normal(plane.a, plane.b, plane.c);
    EXPECT_NEAR(D3DXVec3Length(&normal), 1.0f, 1e-6f);

    // The normal is taken as given, not normalized.
    const D3DXVECTOR3 point(1, 2, 3), scaledNormal(0, 2, 0);
    // d = -(normal . point) = -(2 * 2) = -4.
    ExpectNear(*D3DXPlaneFromPointNormal(&plane, &point, &scaledNormal), {0, 2, 0, -4});

    // Collinear points give the zero plane rather than not-a-numbers.
    const D3DXVECTOR3 d(2, 0, 2);
    ExpectNear(*D3DXPlaneFromPoints(&plane, &a, &b, &d), {0, 0, 0, 0});
}

TEST(D3DXPlane, IntersectLineMeetsTheInfiniteLine) {
    const D3DXPLANE plane(0, 0, -1, 0.5f);
    // The line is v1 + t (v2 - v1) for any t. In the second case z reaches 0.5 at t = 0.75, where
    // x = 2.5; in the third it does so at t = -0.5, so y = -1.
    const struct { D3DXVECTOR3 v1, v2, want; } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 0.5f}},
        {{1, 1, 2}, {3, 1, 0}, {2.5f, 1, 0.5f}},
        // Beyond both ends of the segment.
        {{0, 0, 1}, {0, 2, 2}, {0, -1, 0.5f}},
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 out;
        ASSERT_EQ(D3DXPlaneIntersectLine(&out, &plane, &c.v1, &c.v2), &out);
        ExpectNear(out, c.want);
    }

    // Parallel to the plane, or no line at all: no point, and the output is left alone.
    const D3DXVECTOR3 sentinel(9, 9, 9), s1(0, 0, 1), s2(5, 3, 1);
    // s1 and s2 share z = 1, so that line runs parallel to the plane; s1 to s1 has no direction.
    D3DXVECTOR3 out = sentinel;
    EXPECT_EQ(D3DXPlaneIntersectLine(&out, &plane, &s1, &s2), nullptr);
    EXPECT_EQ(D3DXPlaneIntersectLine(&out, &plane, &s1, &s1), nullptr);
    EXPECT_EQ(out, sentinel);
}

TEST(D3DXColor, PacksAndUnpacksArgb) {
    EXPECT_EQ(D3DCOLOR_ARGB(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    EXPECT_EQ(D3DCOLOR_RGBA(0x34, 0x56, 0x78, 0x12), 0x12345678u);
    EXPECT_EQ(D3DCOLOR_XRGB(1, 2, 3), 0xff010203u);
    // Channels keep their low byte only.
    EXPECT_EQ(D3DCOLOR_ARGB(0x1ff, 0, 0, 0x100), 0xff000000u);
    static_assert(D3DCOLOR_XRGB(255, 255, 255) == 0xffffffffu);

    // Scaled by 255 and truncated with no clamp: 2.0 gives 510 = 0x1fe, whose low byte is 0xfe;
    // -0.5 gives -127.5, truncated to -127, whose low byte is 0x81.
    const struct { float r, g, b, a; D3DCOLOR want; } values[] = {
        {1, 0, 0.5f, 1, 0xffff007fu},  // truncated: 127.5 gives 0x7f
        {0, 0, 0, 0, 0},
        {2.0f, 0, 0, 1, 0xfffe0000u},  // not clamped: 510 keeps its low byte
        {-0.5f, 0, 0, 1, 0xff810000u},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0xff000000u},
    };
    for (const auto& c : values)
        EXPECT_EQ(D3DCOLOR_COLORVALUE(c.r, c.g, c.b, c.a), c.want) << c.r;

    const D3DXCOLOR color(0x80ff4000u);
    EXPECT_FLOAT_EQ(color.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.b, 0.0f);
    for (D3DCOLOR argb : {0x00000000u, 0xffffffffu, 0x80ff4000u, 0x01020304u, 0xfedcba98u})
        EXPECT_EQ(static_cast<D3DCOLOR>(D3DXCOLOR(argb)), argb);

    // Back to a D3DCOLOR: clamped and rounded to nearest.
    const struct { D3DXCOLOR in; D3DCOLOR want; } packs[] = {
        {{0.5f, 0.2f, 0.0f, 1.0f}, 0xff803300u},
        {{1.5f, -0.5f, 0.999f, 2.0f}, 0xffff00ffu},
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}, 0x00000000u},
    };
    // Clamped to [0, 1], then rounded: 127.5 becomes 0x80, 0.2 * 255 = 51 is 0x33, and 0.999 * 255
    // = 254.7 becomes 0xff; 1.5 and an alpha of 2 clamp to 0xff.
    for (const auto& c : packs)
        EXPECT_EQ(static_cast<D3DCOLOR>(c.in), c.want);
}

// Lerp is a + s (b - a) on all four channels, alpha too, so red to blue at 0.5 takes alpha from 1
// to 0.5. At s = 0 and s = 1 the ends must come back exactly, since these checks use EXPECT_EQ.
TEST(D3DXColor, LerpCoversEveryChannel) {
    const D3DXCOLOR black(0, 0, 0, 0), white(1, 1, 1, 1);
    D3DXCOLOR out;
    EXPECT_EQ(*D3DXColorLerp(&out, &black, &white, 0.25f), D3DXCOLOR(0.25f, 0.25f, 0.25f, 0.25f));
    const D3DXCOLOR red(1, 0, 0, 1), blue(0, 0, 1, 0);
    EXPECT_EQ(*D3DXColorLerp(&out, &red, &blue, 0.5f), D3DXCOLOR(0.5f, 0, 0.5f, 0.5f));
    EXPECT_EQ(*D3DXColorLerp(&out, &red, &blue, 0.0f), red);
    EXPECT_EQ(*D3DXColorLerp(&out, &red, &blue, 1.0f), blue);
}
