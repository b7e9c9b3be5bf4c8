// Lighting code and parameters shared through an include file.
#include "common_lighting.fxh"

float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4x4 World : WORLD;

struct LitVertex
{
    float4 Position : POSITION;
    float3 Normal : TEXCOORD0;
    float3 WorldPos : TEXCOORD1;
};

LitVertex LitVS(float4 pos : POSITION, float3 normal : NORMAL)
{
    LitVertex o;
    o.Position = mul(pos, WorldViewProj);
    o.Normal = mul(normal, (float3x3)World);
    o.WorldPos = mul(pos, World).xyz;
    return o;
}

float4 LitPS(LitVertex i) : COLOR
{
    return float4(ComputeLighting(normalize(i.Normal), i.WorldPos), 1);
}

technique SharedLighting
{
    pass P0
    {
        VertexShader = compile vs_2_0 LitVS();
        PixelShader = compile ps_2_0 LitPS();
        CullMode = None;
    }
}
