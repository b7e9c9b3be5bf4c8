/*
 * Checks the quaternion helpers by turning each quaternion into a matrix with
 * D3DXMatrixRotationQuaternion and comparing it with what the matrix helpers build for the same
 * rotation, so the matrix code serves as the reference. Axis, matrix, yaw-pitch-roll and product
 * forms are covered, then conjugate, slerp, length, normalize and identity. Where q and -q could
 * both be right, results are compared as matrices or through the absolute dot product.
 */
#include "Platform/Math/D3DXMath.h"

#include <cmath>

#include <gtest/gtest.h>

#include "MathExpect.h"

namespace {

// MatrixOf and AboutAxis wrap the out-parameter calls so results can be nested in one expression.
// AboutAxis takes the axis by value so braced temporaries can be passed.
D3DXMATRIX MatrixOf(const D3DXQUATERNION& q) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

D3DXQUATERNION AboutAxis(D3DXVECTOR3 axis, float angle) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

}

TEST(D3DXQuaternion, AxisRotationMatchesTheMatrixForm) {
    // Axes are not unit length, e.g. (0, 0, 5), so both forms must give the same rotation for a
    // scaled axis.
    const struct { D3DXVECTOR3 axis; float angle; } cases[] = {
        {{1, 0, 0}, D3DX_PI / 2}, {{0, 1, 0}, D3DX_PI / 2}, {{0, 0, 5}, -0.3f},
        {{1, 2, 3}, 2.5f}, {{-1, 0.5f, 0.25f}, D3DX_PI},
    };
    for (const auto& c : cases) {
        D3DXMATRIX want;
        D3DXMatrixRotationAxis(&want, &c.axis, c.angle);
        ExpectNear(MatrixOf(AboutAxis(c.axis, c.angle)), want);
    }

    // Left-handed like the matrices: a quarter turn about y takes +x to -z.
    ExpectNear(TransformPoint({1, 0, 0}, MatrixOf(AboutAxis({0, 1, 0}, D3DX_PI / 2))), {0, 0, -1});
    const float h = std::sqrt(0.5f);
    // The axis (0, 2, 0) comes out at unit length. Half of a quarter turn gives sin(pi / 4) =
    // cos(pi / 4) = sqrt(0.5).
    ExpectNear(AboutAxis({0, 2, 0}, D3DX_PI / 2), {0, h, 0, h});
}

TEST(D3DXQuaternion, MatrixToQuaternionAndBack) {
    // Small turns take the trace branch; half turns about each axis take the branch of
    // that axis's diagonal entry.
    const struct { D3DXVECTOR3 axis; float angle; } cases[] = {
        {{0, 1, 0}, D3DX_PI / 2}, {{1, 2, 3}, 0.4f}, {{1, 0, 0}, D3DX_PI}, {{0, 1, 0}, D3DX_PI},
        {{0, 0, 1}, D3DX_PI}, {{1, -2, 3}, 3.0f}, {{3, 1, -1}, -2.9f}, {{0, 0, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis.x << " " << c.axis.y << " " << c.axis.z << " " << c.angle);
        D3DXMATRIX m;
        D3DXMatrixRotationAxis(&m, &c.axis, c.angle);
        D3DXQUATERNION q;
        D3DXQuaternionRotationMatrix(&q, &m);
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, 1e-5f);
        ExpectNear(MatrixOf(q), m);
        // q and -q are the same rotation: compare up to sign.
        const D3DXQUATERNION direct = AboutAxis(c.axis, c.angle);
        // For unit quaternions a dot product of +1 or -1 means equal or negated, and both are the
        // same rotation.
        EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&q, &direct)), 1.0f, 1e-5f);
    }
}

TEST(D3DXQuaternion, YawPitchRollAgreesWithTheMatrixForm) {
    // The single-angle cases isolate yaw, pitch and roll in turn; the last case adds a
    // quarter-turn pitch to a half-turn yaw.
    const struct { float yaw, pitch, roll; } cases[] = {
        {0.3f, 0, 0}, {0, 0.3f, 0}, {0, 0, 0.3f}, {0.5f, -1.2f, 2.0f}, {-3.0f, 0.7f, -0.4f}, {D3DX_PI, D3DX_PI / 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, c.yaw, c.pitch, c.roll);
        D3DXMATRIX want;
        D3DXMatrixRotationYawPitchRoll(&want, c.yaw, c.pitch, c.roll);
        ExpectNear(MatrixOf(q), want);
    }
}

TEST(D3DXQuaternion, MultiplyAppliesTheFirstRotationFirst) {
    const D3DXQUATERNION aboutX = AboutAxis({1, 0, 0}, D3DX_PI / 2), aboutY = AboutAxis({0, 1, 0}, D3DX_PI / 2);
    D3DXQUATERNION xThenY;
    // Multiply(out, a, b) applies a first, then b, which matches the row-vector matrix product
    // MatrixOf(a) * MatrixOf(b). operator* and *= must agree with it.
    D3DXQuaternionMultiply(&xThenY, &aboutX, &aboutY);
    // +y turns to +z about x, then +z turns to +x about y.
    ExpectNear(TransformPoint({0, 1, 0}, MatrixOf(xThenY)), {1, 0, 0});
    ExpectNear(MatrixOf(xThenY), MatrixOf(aboutX) * MatrixOf(aboutY));
    ExpectNear(aboutX * aboutY, xThenY);

    const D3DXQUATERNION a = AboutAxis({1, 2, 3}, 0.7f), b = AboutAxis({-2, 0, 1}, 2.1f);
    D3DXQUATERNION ab;
    ExpectNear(MatrixOf(*D3DXQuaternionMultiply(&ab, &a, &b)), MatrixOf(a) * MatrixOf(b));
    // In place on either side.
    D3DXQUATERNION q = a;
    // The output aliases the left input here and the right one below, so the product has to read
    // both inputs before writing.
    D3DXQuaternionMultiply(&q, &q, &b);
    ExpectNear(q, ab);
    q = b;
    D3DXQuaternionMultiply(&q, &a, &q);
    ExpectNear(q, ab);
    q = a;
    q *= b;
    ExpectNear(q, ab);

    // A rotation times its conjugate is the identity.
    D3DXQUATERNION inverse, none;
    // Conjugate negates x, y and z and keeps w. For a unit quaternion that is the inverse, so the
    // product below is the identity.
    D3DXQuaternionConjugate(&inverse, &a);
    EXPECT_EQ(inverse, D3DXQUATERNION(-a.x, -a.y, -a.z, a.w));
    D3DXQuaternionMultiply(&none, &a, &inverse);
    D3DXQUATERNION identity;
    ExpectNear(none, *D3DXQuaternionIdentity(&identity));
}

TEST(D3DXQuaternion, SlerpEndpointsMidpointAndShorterArc) {
    const D3DXVECTOR3 z(0, 0, 1);
    const D3DXQUATERNION from = AboutAxis(z, 0), to = AboutAxis(z, D3DX_PI / 2);
    // From the identity to a quarter turn about z, slerp at t gives a turn of t * pi / 2.
    const struct { float t; float angle; } cases[] = {{0, 0}, {1, D3DX_PI / 2}, {0.5f, D3DX_PI / 4}, {0.25f, D3DX_PI / 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        D3DXQUATERNION q;
        D3DXQuaternionSlerp(&q, &from, &to, c.t);
        ExpectNear(q, AboutAxis(z, c.angle));
        // The same turn written as -to still goes the short way, to the same rotation.
        const D3DXQUATERNION negated = -to;
        D3DXQuaternionSlerp(&q, &from, &negated, c.t);
        ExpectNear(MatrixOf(q), MatrixOf(AboutAxis(z, c.angle)));
    }

    // Nearly equal quaternions stay finite and between their ends.
    const D3DXQUATERNION a = AboutAxis(z, 0.001f), b = AboutAxis(z, 0.0012f);
    D3DXQUATERNION q;
    D3DXQuaternionSlerp(&q, &a, &b, 0.5f);
    ExpectNear(q, AboutAxis(z, 0.0011f));
}

TEST(D3DXQuaternion, NormalizeLengthAndIdentity) {
    D3DXQUATERNION q;
    const D3DXQUATERNION zero;
    // Normalizing the default-built quaternion must hand it back unchanged.
    EXPECT_EQ(*D3DXQuaternionNormalize(&q, &zero), zero);
    const D3DXQUATERNION scaled(0, 3, 0, 4);
    EXPECT_FLOAT_EQ(D3DXQuaternionLength(&scaled), 5.0f);
    EXPECT_FLOAT_EQ(D3DXQuaternionLengthSq(&scaled), 25.0f);
    ExpectNear(*D3DXQuaternionNormalize(&q, &scaled), {0, 0.6f, 0, 0.8f});

    D3DXQuaternionIdentity(&q);
    EXPECT_EQ(q, D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_TRUE(D3DXQuaternionIsIdentity(&q));
    EXPECT_FALSE(D3DXQuaternionIsIdentity(&scaled));
    D3DXMATRIX id;
    // EXPECT_EQ is used here: the identity quaternion must produce the identity matrix exactly.
    EXPECT_EQ(MatrixOf(q), *D3DXMatrixIdentity(&id));
}
