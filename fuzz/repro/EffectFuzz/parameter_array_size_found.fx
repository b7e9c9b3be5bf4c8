// Helpers written for three components and for scalars, called with four-component values as
// older compilers allowed (with a warning).
float4x4 WorldViewProj;
float4 LightVector = {0.3, 0.8, 0.5, 0.0};
float4 SurfaceAlbedo = {0.7, 0.7, 0.6, 1.0};
float4 Exposure = {1.2, 0, 0, 0};

float3 Lambert(float3 normal, float3 light) { return saturate(dot(normal, light)); }
float Expose(float value, float exposure) { return 1.0 - exp(-value * exposure); }

struct V { float4 pos : POSITION; float4 normal : TEXCOORD0; };

V TruncVS(float4 pos : POSITION, float3 norma[l : NORMAL)
{
    V o;
    o.pos = mul(pos, WorldViewProj);
    o.normal = float4(normal, 0);
    return o;
}

float4 TruncPS(V i) : COLOR
{
    float3 lit = Lambert(i.normal, LightVector) * SurfaceAlbedo;
    return float4(Expose(lit.r, Exposure), Expose(lit.g, Exposure), Expose(lit.b, Exposure), 1);
}

technique Truncation { pass P0 { VertexShader = compile vs_2_0 TruncVS(); PixelShader = compile ps_2_0 TruncPS(); CullMode = None; } }
