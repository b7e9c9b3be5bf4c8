#pragma once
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
