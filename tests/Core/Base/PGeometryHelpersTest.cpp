/*
 * Tests the geometry helpers. RayPlaneDistance gives the distance from a ray to a plane, or -1
 * when the ray does not approach the plane. PointInTriangle works in two dimensions after dropping
 * the axis on which the triangle's normal is largest. ClampedAcos and ClampedAsin clamp their
 * input to -1..1 before taking acos and asin.
 */
#include "Core/Base/PGeometryHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PGeometryHelpers, RayPlaneDistance) {
    // Expected results follow -(n·origin + d) / (n·direction), taken only when n·direction is
    // negative and measured in multiples of the direction. Plane (0,0,2,-4) gives -8 / -4 = 2 for
    // a direction of length 2. An origin behind the plane that still faces it returns -2, not -1.
    // A NaN direction fails the approach test and gives -1.
    const struct { D3DXVECTOR3 origin, direction; D3DXPLANE plane; float want; } cases[] = {
        {{0, 0, 2}, {0, 0, -1}, {0, 0, 1, 0}, 2.0f},
        {{0, 0, 2}, {0, 0, 1}, {0, 0, 1, 0}, -1.0f},      // along the normal: no hit
        {{0, 0, 2}, {1, 0, 0}, {0, 0, 1, 0}, -1.0f},      // parallel
        {{0, 0, -2}, {0, 0, -1}, {0, 0, 1, 0}, -2.0f},    // origin behind the plane
        {{0, 0, 6}, {0, 0, -2}, {0, 0, 2, -4}, 2.0f},     // normal not of unit length
        {{3, 5, 0}, {-1, -1, 0}, {1, 0, 0, -1}, 2.0f},    // oblique ray
        {{0, 0, 2}, {0, 0, std::numeric_limits<float>::quiet_NaN()}, {0, 0, 1, 0}, -1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(RayPlaneDistance(c.origin, c.direction, c.plane), c.want)
            << c.origin.z << " " << c.direction.x << "," << c.direction.z << " " << c.plane.c;
    }
}

TEST(PGeometryHelpers, PointInTriangleProjectsOnDominantAxis) {
    // The coordinate along the dropped axis is ignored, so (1,1,100) is inside a triangle at z =
    // 5, and either winding works. For the tilted triangle the normal (-4,-4,16) leaves x and y,
    // where (4,4) lies beyond x + y = 4.
    const struct { const char* name; D3DXVECTOR3 a, b, c, point; bool want; } cases[] = {
        {"z plane, inside at any z", {0, 0, 5}, {4, 0, 5}, {0, 4, 5}, {1, 1, 100}, true},
        {"z plane, inside on plane", {0, 0, 5}, {4, 0, 5}, {0, 4, 5}, {1, 1, 5}, true},
        {"z plane, beyond hypotenuse", {0, 0, 5}, {4, 0, 5}, {0, 4, 5}, {3, 3, 5}, false},
        {"z plane, left of triangle", {0, 0, 5}, {4, 0, 5}, {0, 4, 5}, {-1, 1, 5}, false},
        {"z plane, below triangle", {0, 0, 5}, {4, 0, 5}, {0, 4, 5}, {1, -1, 5}, false},
        {"reversed winding", {0, 4, 0}, {4, 0, 0}, {0, 0, 0}, {1, 1, -3}, true},
        {"y plane", {0, 2, 0}, {4, 2, 0}, {0, 2, 4}, {1, -7, 1}, true},
        {"y plane, outside", {0, 2, 0}, {4, 2, 0}, {0, 2, 4}, {1, 0, 5}, false},
        {"x plane", {3, 0, 0}, {3, 4, 0}, {3, 0, 4}, {9, 1, 1}, true},
        {"x plane, outside", {3, 0, 0}, {3, 4, 0}, {3, 0, 4}, {0, 3, 3}, false},
        {"tilted, z dominant", {0, 0, 0}, {4, 0, 1}, {0, 4, 1}, {1, 1, 0.5f}, true},
        {"tilted, z dominant, outside", {0, 0, 0}, {4, 0, 1}, {0, 4, 1}, {4, 4, 2}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointInTriangle(c.point, c.a, c.b, c.c), c.want) << c.name;
}

TEST(PGeometryHelpers, ClampedInverseTrigonometry) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pi = static_cast<float>(std::acos(-1.0));
    // Out-of-range inputs, including 1.0000001 just above 1, clamp to the nearer end. NaN behaves
    // like -1, giving pi and -pi/2.
    const struct { float x, acosWant, asinWant; } cases[] = {
        {1.5f, 0.0f, pi / 2},        {1.0f, 0.0f, pi / 2},   {0.5f, pi / 3, pi / 6},
        {-2.0f, pi, -pi / 2},        {nan, pi, -pi / 2},     {1.0000001f, 0.0f, pi / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_FLOAT_EQ(ClampedAcos(c.x), c.acosWant);
        EXPECT_FLOAT_EQ(ClampedAsin(c.x), c.asinWant);
    }
}
