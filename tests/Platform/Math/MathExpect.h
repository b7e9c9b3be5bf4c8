/*
 * Shared checks for the math and physics tests. ExpectNear overloads for 3- and 4-component
 * vectors, quaternions and matrices test every component against a tolerance that defaults to
 * MATH_TOLERANCE. TransformPoint returns its result by value so it can sit inside an expectation.
 */
#pragma once
#include <gtest/gtest.h>

#include "Platform/Math/D3DXMath.h"

// Component-wise closeness checks that name the failing component.
constexpr float MATH_TOLERANCE = 1e-5f;

inline void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tol = MATH_TOLERANCE) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

inline void ExpectNear(const D3DXVECTOR4& got, const D3DXVECTOR4& want, float tol = MATH_TOLERANCE) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
    EXPECT_NEAR(got.w, want.w, tol);
}

inline void ExpectNear(const D3DXQUATERNION& got, const D3DXQUATERNION& want, float tol = MATH_TOLERANCE) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
    EXPECT_NEAR(got.w, want.w, tol);
}

// Reads entries through operator()(row, column) and adds the row and column to each failure
// message; a tolerance of 0 demands exact equality.
inline void ExpectNear(const D3DXMATRIX& got, const D3DXMATRIX& want, float tol = MATH_TOLERANCE) {
    for (UINT r = 0; r < 4; ++r)
        for (UINT c = 0; c < 4; ++c)
            EXPECT_NEAR(got(r, c), want(r, c), tol) << "at row " << r << ", column " << c;
}

// Transforms a point as a row vector with the w divide.
inline D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}
