#pragma once
#include "Platform/Math/D3DXTypes.h"

// Small numeric helpers of the sky: sky files come from outside, so a value read with atof may
// be infinite or not a number, and the sky's conversions must stay defined for those.

// value truncated toward zero; 0 when it is not a number or lies outside int's range (where a
// plain conversion is undefined).
int TruncateToInt(float value);

// The low byte of the truncated value: how the sky turns a colour component into a byte.
DWORD LowByte(float value);

// The rotation by angle radians about axis. An axis of zero length (two parallel vectors gave it
// as their cross product, or a sky file wrote one) turns about (1, 0, 0) instead: a rotation
// about nothing would scale by the angle's cosine.
D3DXMATRIX* RotationAbout(D3DXMATRIX* out, const D3DXVECTOR3& axis, float angle);
