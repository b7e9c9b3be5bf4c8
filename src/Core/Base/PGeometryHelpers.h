#pragma once
#include "Platform/Math/D3DXTypes.h"

// Small geometric primitives on the D3DX types, in 32-bit floats. The box ray test builds on
// RayPlaneDistance and PointInTriangle, so their exact rules matter.

// The ray parameter t at which origin + t * direction meets the plane (the normal need not be
// of unit length). -1 when the ray is parallel to the plane or runs along the normal's
// direction, i.e. only rays that come at the plane against its normal hit it. The result is
// negative when the origin lies behind the plane; callers discard negative values.
float RayPlaneDistance(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXPLANE& plane);

// True when the point lies in the triangle a, b, c as seen along the triangle's dominant normal
// axis: the point's offset along that axis does not matter. A point on an edge or a corner may
// count as inside or outside.
bool PointInTriangle(const D3DXVECTOR3& point, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);

// Arc cosine and arc sine in radians of x clamped to [-1, 1], so that a dot product that
// rounding pushed slightly past 1 still gives an angle. Not-a-number counts as -1.
float ClampedAcos(float x);
float ClampedAsin(float x);
