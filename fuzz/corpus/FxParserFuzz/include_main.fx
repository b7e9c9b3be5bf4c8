// Macros and an include file: the include handler supplies lighting.fxh, the caller the
// QUALITY macro, which picks the profile and the size of the light array.
#include "lighting.fxh"

#if QUALITY >= 2
#define PS_PROFILE ps_3_0
#else
#define PS_PROFILE ps_2_0
#endif

float4 g_lights[LIGHT_COUNT(QUALITY)];

float4 LitPS(float3 normal : TEXCOORD0) : COLOR {
    return Shade(normal, g_lights[0]);
}

technique T {
    pass P { PixelShader = compile PS_PROFILE LitPS(); }
}
