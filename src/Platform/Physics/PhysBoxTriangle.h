#pragma once
#include "Platform/Math/D3DXTypes.h"

// Contacts between a box and one terrain triangle, for the simulator's terrain collisions.
//
// The terrain is treated as a surface: the contact normal is always the triangle's own normal,
// turned towards the box's centre, so a box resting across the seams of a flat road feels the
// same flat ground from every triangle (no sideways push from the triangles' edges). The points
// are those of the box face turned most towards the triangle, clipped to the triangle seen
// along its normal, that lie within the threshold of its plane (or beyond it, inside): points
// of the box's surface over the triangle itself. A box that reaches the triangle only with
// another face (past the triangle's rim) gets no contact from it; on a connected terrain the
// neighbouring triangles give it.

struct SPhysBoxTrianglePoint {
    D3DXVECTOR3 pointOnTriangle;   // world, on the triangle's plane
    float depth = 0.0f;            // the box's point lies depth along the normal: below 0 inside
};

// The box: centre, its three unit axes (world) and half sizes along them. Writes up to
// PHYS_BOX_TRIANGLE_MAX_POINTS points and the normal (unit, from the triangle towards the box)
// and returns their count; 0 for no contact or a triangle without area.
constexpr int PHYS_BOX_TRIANGLE_MAX_POINTS = 8;
int PhysBoxTriangleContacts(const D3DXVECTOR3& centre, const D3DXVECTOR3 axes[3], const D3DXVECTOR3& halfSizes,
                            const D3DXVECTOR3 triangle[3], float threshold, D3DXVECTOR3* normal,
                            SPhysBoxTrianglePoint points[PHYS_BOX_TRIANGLE_MAX_POINTS]);
