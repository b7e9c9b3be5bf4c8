#pragma once
#include <cstdint>

#include "Platform/System/WinTypes.h"

// A packed colour as Direct3D 9 keeps it: 0xAARRGGBB in one 32-bit word.
using D3DCOLOR = DWORD;

// Each channel keeps its low 8 bits only, as the Direct3D macros do.
constexpr D3DCOLOR D3DCOLOR_ARGB(DWORD a, DWORD r, DWORD g, DWORD b) {
    return ((a & 0xffu) << 24) | ((r & 0xffu) << 16) | ((g & 0xffu) << 8) | (b & 0xffu);
}
constexpr D3DCOLOR D3DCOLOR_RGBA(DWORD r, DWORD g, DWORD b, DWORD a) { return D3DCOLOR_ARGB(a, r, g, b); }
constexpr D3DCOLOR D3DCOLOR_XRGB(DWORD r, DWORD g, DWORD b) { return D3DCOLOR_ARGB(0xffu, r, g, b); }

namespace D3DColorDetail {
// The channel value x * 255 truncated toward zero, with the wrap-around of a 32-bit
// integer (so 2.0 gives 254 and -0.5 gives 0x81 once masked). A value too large for that,
// or not a number, gives 0 instead of undefined behaviour.
constexpr DWORD TruncateChannel(float x) {
    const float scaled = x * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    return static_cast<DWORD>(static_cast<std::int64_t>(scaled));
}
}

// Channels from 0.0 to 1.0, truncated (not rounded) and not clamped, as the Direct3D macro.
constexpr D3DCOLOR D3DCOLOR_COLORVALUE(float r, float g, float b, float a) {
    return D3DCOLOR_RGBA(D3DColorDetail::TruncateChannel(r), D3DColorDetail::TruncateChannel(g),
                         D3DColorDetail::TruncateChannel(b), D3DColorDetail::TruncateChannel(a));
}
