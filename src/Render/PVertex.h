#pragma once
#include <cstdint>

#include "Platform/Math/D3DXTypes.h"

// The 48-byte vertex of everything the renderer draws: Direct3D vertex format 0x2d2
// (position, normal, diffuse, specular, two texture-coordinate sets). Indices are unsigned
// 16-bit into triangle lists; buffer strides are 48.
struct CPVertex {
    static constexpr unsigned long FVF = 0x2d2;

    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    D3DCOLOR diffuse = 0;
    D3DCOLOR specular = 0;
    float u = 0.0f;
    float v = 0.0f;
    float u2 = 0.0f;
    float v2 = 0.0f;
};
static_assert(sizeof(CPVertex) == 48, "CPVertex must match vertex format 0x2d2");

// The six indices of the quad whose corners are the four vertices from base on, in corner order:
// triangles (0, 1, 2) and (0, 2, 3), or with isReversed (0, 2, 1) and (0, 3, 2).
inline void PutQuadIndices(std::uint16_t* indices, std::uint16_t base, bool isReversed = false) {
    static constexpr std::uint16_t FORWARD[6] = {0, 1, 2, 0, 2, 3};
    static constexpr std::uint16_t REVERSED[6] = {0, 2, 1, 0, 3, 2};
    const std::uint16_t* order = isReversed ? REVERSED : FORWARD;
    for (int i = 0; i < 6; ++i)
        indices[i] = static_cast<std::uint16_t>(base + order[i]);
}
