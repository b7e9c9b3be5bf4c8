/*
 * Guarded float-to-integer conversions and an axis rotation that stay defined for any value a sky
 * file can supply.
 */
#include "DynamicSky/SkyMath.h"

#include "Platform/Math/D3DXMath.h"

int TruncateToInt(float value) {
    if (!(value > -2147483649.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int>(value);
}

// Example: 300.0 truncates to 300 (0x12C), so it gives 0x2C (44). -1.0 gives 0xFF (255).
DWORD LowByte(float value) { return static_cast<DWORD>(TruncateToInt(value)) & 0xffu; }

D3DXMATRIX* RotationAbout(D3DXMATRIX* out, const D3DXVECTOR3& axis, float angle) {
    const D3DXVECTOR3 xAxis(1.0f, 0.0f, 0.0f);
    return D3DXMatrixRotationAxis(out, D3DXVec3LengthSq(&axis) > 0.0f ? &axis : &xAxis, angle);
}
