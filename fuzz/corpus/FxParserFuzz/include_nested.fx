// An include file that includes another; the guard keeps the second inclusion empty.
#include "material_common.fxh"
#include "common_lighting.fxh"

float4 NestedPS(float3 normal : TEXCOORD0, float3 worldPos : TEXCOORD1) : COLOR
{
    return ApplyMaterial(ComputeLighting(normalize(normal), worldPos));
}

technique Nested
{
    pass P0 { PixelShader = compile ps_2_0 NestedPS(); ZEnable = false; CullMode = None; }
}
