/*
 * Computes diagonal inertia tensors for box and cylinder geometries from their full sizes and
 * mass.
 */
#include "Platform/Physics/PhysTypes.h"

#include <algorithm>

D3DXVECTOR3 PhysBoxInertia(const D3DXVECTOR3& sizes, float mass) {
    const float s = std::max(std::max(sizes.x, sizes.y), sizes.z);
    // Example: sizes (1, 2, 3) with mass 3 give s = 3 and every element (9 + 9) x 3 / 3 = 18.
    const float element = (s * s + s * s) * mass / 3.0f;
    return {element, element, element};
}

D3DXVECTOR3 PhysCylinderInertia(float diameter, float height, float mass) {
    const float r = diameter * 0.5f;
    const float axial = mass * r * r * 0.5f;
    const float across = mass * height * height / 12.0f + mass * r * r * 0.25f;
    return {across, axial, across};
}
