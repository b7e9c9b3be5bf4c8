// Quality levels chosen by macros: the caller may define QUALITY; without it, medium.
#ifndef QUALITY
#define QUALITY 1
#endif

#if QUALITY == 0
    #define VS_PROFILE vs_1_1
    #define PS_PROFILE ps_1_1
    #define TAPS 1
#elif QUALITY == 1
    #define VS_PROFILE vs_2_0
    #define PS_PROFILE ps_2_0
    #define TAPS 4
#else
    #define VS_PROFILE vs_3_0
    #define PS_PROFILE ps_3_0
    #define TAPS 8
#endif

float4x4 WorldViewProjection;
float2 TapOffsets[TAPS];
float4 Tint = {1, 1, 1, 1};
texture Diffuse;
sampler DiffuseSampler = sampler_state { Texture = <Diffuse>; MinFilter = Linear; MagFilter = Linear; };

struct V2P { float4 pos : POSITION; float2 uv : TEXCOORD0; };

V2P QualityVS(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    V2P o;
    o.pos = mul(pos, WorldViewProjection);
    o.uv = uv;
    return o;
}

float4 QualityPS(V2P i) : COLOR
{
    float4 sum = 0;
    for (int t = 0; t < TAPS; t++)
        sum += tex2D(DiffuseSampler, i.uv + TapOffsets[t]);
    return sum / TAPS * Tint;
}

technique Quality
{
    pass P0
    {
        VertexShader = compile VS_PROFILE QualityVS();
        PixelShader = compile PS_PROFILE QualityPS();
        CullMode = None;
    }
}
