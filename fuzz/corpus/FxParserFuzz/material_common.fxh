#include "common_lighting.fxh"

float4 MaterialColor = {0.9, 0.9, 0.9, 1.0};

float4 ApplyMaterial(float3 light)
{
    return float4(MaterialColor.rgb * light, MaterialColor.a);
}
