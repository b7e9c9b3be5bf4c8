#pragma once
#include "Platform/Gfx/GfxTypes.h"

// A pre-transformed screen vertex (x, y in pixels, z, rhw, diffuse colour, one texture pair;
// 28 bytes) of the post effects' quads and the radial-blur grid.
struct SPScreenVertex {
    static constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;   // 0x144

    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(SPScreenVertex) == 28);
