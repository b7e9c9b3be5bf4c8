/*
 * Checks the D3DX-style matrix functions by where they move points, compared with ExpectNear after
 * TransformPoint, rather than by their stored entries. The results pin the conventions: points are
 * row vectors, so a product applies its left factor first, rotations are left-handed, and
 * projections put depth in 0 to 1. Identity, Rotation and Dense build the inputs. Dense has no
 * zero pattern, so inverse, determinant and transpose touch every entry.
 */
#include "Platform/Math/D3DXMath.h"

#include <cmath>

#include <gtest/gtest.h>

#include "MathExpect.h"

namespace {

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Any axis other than 'x' or 'y' gives a rotation about Z.
D3DXMATRIX Rotation(char axis, float angle) {
    D3DXMATRIX m;
    if (axis == 'x')
        D3DXMatrixRotationX(&m, angle);
    else if (axis == 'y')
        D3DXMatrixRotationY(&m, angle);
    else
        D3DXMatrixRotationZ(&m, angle);
    return m;
}

// Translation, rotation, non-uniform scale and a projective column together.
D3DXMATRIX Dense() {
    // Rows are listed in order, so 4, −2, 3 is the translation row, and the fourth column 0.5, 0,
    // 1, 1 makes w vary from point to point.
    return D3DXMATRIX(2, 1, 0, 0.5f,
                      -1, 3, 2, 0,
                      0.5f, 0, 1, 1,
                      4, -2, 3, 1);
}

}

TEST(D3DXMatrix, QuarterTurnsMoveAxesWhereLeftHandedRotationsPutThem) {
    const float quarter = D3DX_PI / 2;
    // Left-handed: a quarter turn about x sends (0,1,0) to (0,0,1).
    const struct { char axis; D3DXVECTOR3 in, want; } cases[] = {
        {'x', {0, 1, 0}, {0, 0, 1}},
        {'x', {0, 0, 1}, {0, -1, 0}},
        {'y', {1, 0, 0}, {0, 0, -1}},
        {'y', {0, 0, 1}, {1, 0, 0}},
        {'z', {1, 0, 0}, {0, 1, 0}},
        {'z', {0, 1, 0}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        const D3DXMATRIX m = Rotation(c.axis, quarter);
        ExpectNear(TransformPoint(c.in, m), c.want);

        // The same turn about the same axis given as a (non-unit) vector.
        const D3DXVECTOR3 axis(c.axis == 'x' ? 3.0f : 0.0f, c.axis == 'y' ? 3.0f : 0.0f, c.axis == 'z' ? 3.0f : 0.0f);
        D3DXMATRIX about;
        // The axis has length 3, so RotationAxis must normalize it to match the plain rotation.
        ExpectNear(*D3DXMatrixRotationAxis(&about, &axis, quarter), m);
    }

    // A third of a turn about the main diagonal cycles the axes.
    const D3DXVECTOR3 diagonal(1, 1, 1);
    D3DXMATRIX m;
    // A third of a turn about (1,1,1) cycles the axes x to y and y to z.
    D3DXMatrixRotationAxis(&m, &diagonal, 2 * D3DX_PI / 3);
    ExpectNear(TransformPoint({1, 0, 0}, m), {0, 1, 0});
    ExpectNear(TransformPoint({0, 1, 0}, m), {0, 0, 1});
}

TEST(D3DXMatrix, YawPitchRollIsRollThenPitchThenYaw) {
    const struct { float yaw, pitch, roll; } cases[] = {
        {0.3f, 0, 0}, {0, 0.3f, 0}, {0, 0, 0.3f}, {0.5f, -1.2f, 2.0f}, {-3.0f, 0.7f, -0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll);
        // With row vectors, the left factor acts first, so the point is rolled, then pitched, then
        // yawed. The single-angle cases check each factor alone.
        ExpectNear(m, Rotation('z', c.roll) * Rotation('x', c.pitch) * Rotation('y', c.yaw));
    }
}

TEST(D3DXMatrix, ProductAppliesTheLeftFactorFirst) {
    D3DXMATRIX move, turn;
    D3DXMatrixTranslation(&move, 1, 0, 0);
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
    const D3DXVECTOR3 origin;
    // move*turn takes the origin to (1,0,0), then the quarter turn takes it to (0,1,0). turn*move
    // leaves the origin in place, then moves it to (1,0,0).
    ExpectNear(TransformPoint(origin, move * turn), {0, 1, 0});
    ExpectNear(TransformPoint(origin, turn * move), {1, 0, 0});

    D3DXMATRIX product;
    ExpectNear(*D3DXMatrixMultiply(&product, &move, &turn), move * turn);
    // In place, on either side.
    product = move;
    // The output aliases the first input here and the second input below, so the product must be
    // right even though an input is overwritten.
    D3DXMatrixMultiply(&product, &product, &turn);
    ExpectNear(product, move * turn);
    product = turn;
    D3DXMatrixMultiply(&product, &move, &product);
    ExpectNear(product, move * turn);
    product = move;
    product *= turn;
    ExpectNear(product, move * turn);

    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 2, 3, 4);
    // (1,1,1) is scaled to (2,3,4) and then moved by +1 in x, giving (3,3,4).
    ExpectNear(TransformPoint({1, 1, 1}, scale * move), {3, 3, 4});
}

TEST(D3DXMatrix, InverseUndoesTheMatrix) {
    D3DXMATRIX projection, world, scale, turn, move;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3, 4.0f / 3.0f, 1.0f, 500.0f);
    D3DXMatrixScaling(&scale, 2, 0.5f, 3);
    D3DXMatrixRotationYawPitchRoll(&turn, 0.4f, -0.3f, 1.1f);
    D3DXMatrixTranslation(&move, 10, -20, 5);
    world = scale * turn * move;
    // The projection case makes Inverse handle a matrix whose last column is not (0,0,0,1).
    const D3DXMATRIX cases[] = {Identity(), world, projection, Dense()};
    for (const D3DXMATRIX& m : cases) {
        D3DXMATRIX inverse;
        float det = 0.0f;
        // On success, Inverse returns its output pointer and also writes the determinant.
        ASSERT_EQ(D3DXMatrixInverse(&inverse, &det, &m), &inverse);
        EXPECT_FLOAT_EQ(det, D3DXMatrixDeterminant(&m));
        ExpectNear(inverse * m, Identity(), 1e-4f);
        ExpectNear(m * inverse, Identity(), 1e-4f);
    }

    // In place, without the determinant.
    D3DXMATRIX m = world;
    // The inverse works in place, and a null determinant pointer is accepted.
    ASSERT_NE(D3DXMatrixInverse(&m, nullptr, &m), nullptr);
    ExpectNear(m * world, Identity(), 1e-4f);
}

TEST(D3DXMatrix, SingularMatrixHasNoInverse) {
    D3DXMATRIX flat, twoEqualRows = Dense();
    D3DXMatrixScaling(&flat, 1, 0, 1);
    twoEqualRows.m[2][0] = twoEqualRows.m[0][0];
    twoEqualRows.m[2][1] = twoEqualRows.m[0][1];
    twoEqualRows.m[2][2] = twoEqualRows.m[0][2];
    twoEqualRows.m[2][3] = twoEqualRows.m[0][3];
    // The cases are the default all-zero matrix, a scaling with y set to 0, and Dense with row 2
    // copied from row 0.
    const D3DXMATRIX cases[] = {D3DXMATRIX(), flat, twoEqualRows};
    for (const D3DXMATRIX& m : cases) {
        D3DXMATRIX out = Dense();
        float det = 99.0f;
        // On failure, Inverse returns null and sets det to 0, and out keeps its old contents.
        EXPECT_EQ(D3DXMatrixInverse(&out, &det, &m), nullptr);
        EXPECT_EQ(det, 0.0f);
        EXPECT_EQ(out, Dense());
    }
}

TEST(D3DXMatrix, DeterminantMatchesHandValues) {
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 2, 3, 4);
    const D3DXMATRIX triangular(2, 1, 3, 4,
                                0, 3, 5, 6,
                                0, 0, -1, 7,
                                0, 0, 0, 0.5f);
    // The same rows with the first two swapped.
    const D3DXMATRIX swapped(0, 3, 5, 6,
                             2, 1, 3, 4,
                             0, 0, -1, 7,
                             0, 0, 0, 0.5f);
    const D3DXMATRIX lower(2, 0, 0, 0,
                           1, 3, 0, 0,
                           3, 5, -1, 0,
                           4, 6, 7, 0.5f);
    // For triangular, the determinant is the diagonal product 2·3·(−1)·0.5 = −3. Swapping two rows
    // flips the sign to 3, lower is triangular's transpose and so also gives −3, the scaling gives
    // 2·3·4 = 24, and a rotation gives 1.
    const struct { D3DXMATRIX m; float want; } cases[] = {
        {Identity(), 1}, {scale, 24}, {triangular, -3}, {swapped, 3}, {lower, -3}, {Rotation('y', 0.7f), 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(D3DXMatrixDeterminant(&c.m), c.want, 1e-5f);
}

TEST(D3DXMatrix, PerspectiveFovLHMapsNearToZeroAndFarToOne) {
    const float fov = D3DX_PI / 3, aspect = 4.0f / 3.0f, zn = 1.0f, zf = 100.0f;
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, fov, aspect, zn, zf);
    // The visible half-height at distance z is halfHeight·z; here halfHeight is tan 30°, about
    // 0.577.
    const float halfHeight = std::tan(fov / 2);
    // Depth is zf/(zf−zn)·(1−zn/z). For z = 50.5 this is 100/99·(1−1/50.5), about 0.990.
    const struct { D3DXVECTOR3 in, want; } cases[] = {
        {{0, 0, zn}, {0, 0, 0}},
        {{0, 0, zf}, {0, 0, 1}},
        // The corners of the view frustum land on the corners of the clip square.
        {{aspect * halfHeight * zn, halfHeight * zn, zn}, {1, 1, 0}},
        {{-aspect * halfHeight * zf, -halfHeight * zf, zf}, {-1, -1, 1}},
        // Depth is hyperbolic: halfway in z is far more than halfway in depth.
        {{0, 0, 50.5f}, {0, 0, (zf / (zf - zn)) * (1 - zn / 50.5f)}},
    };
    for (const auto& c : cases)
        ExpectNear(TransformPoint(c.in, p), c.want, 1e-4f);

    // w is the view-space z.
    D3DXVECTOR4 h;
    const D3DXVECTOR3 point(3, 4, 25);
    // Vec3Transform takes the point with w = 1 and returns its output pointer, and the resulting w
    // is the view-space z, 25.
    EXPECT_FLOAT_EQ(D3DXVec3Transform(&h, &point, &p)->w, 25.0f);
}

TEST(D3DXMatrix, LookAtLHPutsTheEyeAtTheOriginAndTheTargetOnPlusZ) {
    const struct { D3DXVECTOR3 eye, at, up; } cases[] = {
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {4, 6, 3}, {0, 0, 1}},
        {{-5, 8, 2}, {3, -1, 7}, {0, 1, 0}},
        {{0, 0, 0}, {0, -3, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        D3DXMATRIX view;
        D3DXMatrixLookAtLH(&view, &c.eye, &c.at, &c.up);
        const D3DXVECTOR3 toTarget = c.at - c.eye;
        ExpectNear(TransformPoint(c.eye, view), {0, 0, 0}, 1e-4f);
        // The target lands on +z at its distance from the eye; for example, eye (1,2,3) and target
        // (4,6,3) are 5 apart, giving (0,0,5).
        ExpectNear(TransformPoint(c.at, view), {0, 0, D3DXVec3Length(&toTarget)}, 1e-4f);
        // A point above the eye (along up, which is perpendicular here) is above the view axis.
        const D3DXVECTOR3 above = TransformPoint(c.eye + c.up, view);
        // x stays 0 and y is positive, so up stays up and does not turn sideways.
        EXPECT_GT(above.y, 0.5f);
        EXPECT_NEAR(above.x, 0.0f, 1e-4f);
    }

    // Looking down +z with +y up, +x is to the right.
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The eye sits 10 behind the origin, so (1,0,0) ends up at (1,0,10) with x unchanged, which
    // puts +x on the right.
    ExpectNear(TransformPoint({1, 0, 0}, view), {1, 0, 10});
}

TEST(D3DXMatrix, OrthographicProjectionsMapTheBoxToTheClipVolume) {
    // The renderer's screen-space camera: pixels to clip space, y pointing down.
    D3DXMATRIX screen;
    // Bottom 768 and top 0 make pixel row 0 map to clip y = +1. The centre pixel (512,384) maps to
    // (0,0).
    D3DXMatrixOrthoOffCenterLH(&screen, 0, 1024, 768, 0, 0, 1);
    D3DXMATRIX centred;
    // A width of 4 and height of 2 make x run over ±2 and y over ±1, and z maps to (z−1)/2, so z =
    // 2 gives 0.5.
    D3DXMatrixOrthoLH(&centred, 4, 2, 1, 3);
    const struct { const D3DXMATRIX* m; D3DXVECTOR3 in, want; } cases[] = {
        {&screen, {0, 0, 0}, {-1, 1, 0}},
        {&screen, {1024, 768, 1}, {1, -1, 1}},
        {&screen, {512, 384, 0.25f}, {0, 0, 0.25f}},
        {&centred, {2, 1, 1}, {1, 1, 0}},
        {&centred, {-2, -1, 3}, {-1, -1, 1}},
        {&centred, {0, 0, 2}, {0, 0, 0.5f}},
    };
    for (const auto& c : cases)
        ExpectNear(TransformPoint(c.in, *c.m), c.want);
}

TEST(D3DXMatrix, ShadowFlattensPointsOntoThePlaneAlongTheLight) {
    // The plane is normalized first, so a scaled plane gives the same projection.
    const D3DXPLANE groundZ0(0, 0, 1, 0), levelPlane(0, 0, -1, 0.5f), levelPlaneScaled(0, 0, -4, 2);
    // The plane (0,0,−1,0.5) is z = 0.5. The light (1,0,−1) carries (0,0,2) two steps to (2,0,0).
    // For the point light, the ray from (0,0,5) through (1,1,4) drops 1 in z per unit in x and y,
    // so it reaches z = 0 at (5,5,0). The scaled plane gives the same w, 1, as the unscaled one.
    const struct { D3DXVECTOR4 light; D3DXPLANE plane; D3DXVECTOR3 in, want; float w; } cases[] = {
        // Directional light shining along (1, 0, -1).
        {{1, 0, -1, 0}, groundZ0, {0, 0, 2}, {2, 0, 0}, -1},
        {{1, 0, -1, 0}, levelPlane, {0, 0, 2.5f}, {2, 0, 0.5f}, 1},
        {{1, 0, -1, 0}, levelPlaneScaled, {0, 0, 2.5f}, {2, 0, 0.5f}, 1},
        // A point on the plane stays where it is.
        {{0.3f, -0.2f, 0.9f, 0}, levelPlane, {7, -3, 0.5f}, {7, -3, 0.5f}, -0.9f},
        // Point light at (0, 0, 5): the shadow of (1, 1, 4) lies on the ray from the light.
        {{0, 0, 5, 1}, groundZ0, {1, 1, 4}, {5, 5, 0}, 5},
    };
    for (const auto& c : cases) {
        D3DXMATRIX shadow;
        D3DXMatrixShadow(&shadow, &c.light, &c.plane);
        ExpectNear(TransformPoint(c.in, shadow), c.want);
        // Only the directional cases check w, the fourth coordinate of the raw product.
        if (c.light.w == 0.0f) {
            D3DXVECTOR4 h;
            EXPECT_FLOAT_EQ(D3DXVec3Transform(&h, &c.in, &shadow)->w, c.w);
        }
    }

    // Any point lands on the plane, moved parallel to a directional light.
    const D3DXVECTOR4 light(0.4f, -0.7f, -1.3f, 0);
    D3DXMATRIX shadow;
    D3DXMatrixShadow(&shadow, &light, &levelPlane);
    const D3DXVECTOR3 lightDir(light.x, light.y, light.z);
    for (const D3DXVECTOR3& p : {D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(-40, 7, 0), D3DXVECTOR3(5, 5, -9)}) {
        const D3DXVECTOR3 s = TransformPoint(p, shadow);
        // The shadow point must lie on the plane, and the move from p must be parallel to the
        // light, which makes their cross product zero.
        EXPECT_NEAR(D3DXPlaneDotCoord(&levelPlane, &s), 0.0f, 1e-4f);
        D3DXVECTOR3 moved = s - p, side;
        D3DXVec3Cross(&side, &moved, &lightDir);
        EXPECT_NEAR(D3DXVec3Length(&side), 0.0f, 1e-4f);
    }
}

TEST(D3DXMatrix, TransposeIdentityAndAccessors) {
    const D3DXMATRIX m = Dense();
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    for (UINT r = 0; r < 4; ++r)
        for (UINT c = 0; c < 4; ++c)
            EXPECT_EQ(t(r, c), m(c, r));
    // Transposing twice must give back m exactly, since only entries move and no arithmetic is
    // done.
    D3DXMatrixTranspose(&t, &t);
    EXPECT_EQ(t, m);

    // _RC, m[R-1][C-1], operator() and the float* view are the same storage, row by row.
    EXPECT_EQ(&m._32, &m.m[2][1]);
    EXPECT_EQ(static_cast<const float*>(m)[4 * 3 + 1], m._42);
    EXPECT_EQ(D3DXMATRIX(static_cast<const float*>(m)), m);

    D3DXMATRIX id = Identity();
    EXPECT_TRUE(D3DXMatrixIsIdentity(&id));
    // The identity test is exact, so an entry off by 1e-7 is enough to fail it.
    id._43 = 1e-7f;
    EXPECT_FALSE(D3DXMatrixIsIdentity(&id));
    const D3DXMATRIX zero;
    EXPECT_FALSE(D3DXMatrixIsIdentity(&zero));

    // Exact equality holds here because doubling, halving and negating floats round nothing.
    EXPECT_EQ(m + m, 2.0f * m);
    EXPECT_EQ(m - m, zero);
    EXPECT_EQ(-m / 2.0f, m * -0.5f);
}
