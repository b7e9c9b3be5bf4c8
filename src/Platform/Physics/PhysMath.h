#pragma once
#include <cmath>

#include "Platform/Math/D3DXTypes.h"

// Small vector helpers of the physics layer.

inline bool PhysIsFinite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool PhysIsFinite(const D3DXQUATERNION& q);

// The rotation normalised; false (out untouched) for one of zero length or not finite.
bool PhysNormalizeRotation(const D3DXQUATERNION& rotation, D3DXQUATERNION* out);

// The matrix of a rotation and a translation (row vectors: rotation rows, translation row).
D3DXMATRIX PhysMakeTransform(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation);

// The world box around the box [min, max] placed by transform.
void PhysTransformBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max, const D3DXMATRIX& transform,
                      D3DXVECTOR3* outMin, D3DXVECTOR3* outMax);

// v x m without translation, and with it.
D3DXVECTOR3 PhysRotate(const D3DXVECTOR3& v, const D3DXMATRIX& m);
D3DXVECTOR3 PhysTransformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m);
// The inverse of a rotation-and-translation matrix applied to a world point.
D3DXVECTOR3 PhysInverseTransformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m);

D3DXVECTOR3 PhysCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float PhysDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
