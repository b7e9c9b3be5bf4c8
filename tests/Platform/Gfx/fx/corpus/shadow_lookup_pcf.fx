// Shadow map, second step: projective lookup with a depth bias and four filtered taps.
float4x4 WorldViewProj;
float4x4 LightViewProjTex;   // light space to shadow-map texture space
float DepthBias = 0.002;
float ShadowMapSize = 1024;
float4 LitColor = {1, 0.95, 0.9, 1};
float4 ShadowColor = {0.3, 0.3, 0.4, 1};

texture ShadowMap;
sampler ShadowSampler = sampler_state
{
    Texture = <ShadowMap>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Border; AddressV = Border;
    BorderColor = 0xffffffff;
};

struct ReceiverOut
{
    float4 Pos : POSITION;
    float4 ShadowCoord : TEXCOORD0;
};

ReceiverOut ReceiverVS(float4 Pos : POSITION)
{
    ReceiverOut o;
    o.Pos = mul(Pos, WorldViewProj);
    o.ShadowCoord = mul(Pos, LightViewProjTex);
    return o;
}

float Lit(float4 coord, float2 offset)
{
    float4 c = coord + float4(offset * coord.w / ShadowMapSize, 0, 0);
    float stored = tex2Dproj(ShadowSampler, c).r;
    return (c.z / c.w - DepthBias) <= stored ? 1.0 : 0.0;
}

float4 ReceiverPS(ReceiverOut In) : COLOR
{
    float light = 0.25 * (Lit(In.ShadowCoord, float2(-0.5, -0.5)) + Lit(In.ShadowCoord, float2(0.5, -0.5)) +
                          Lit(In.ShadowCoord, float2(-0.5, 0.5)) + Lit(In.ShadowCoord, float2(0.5, 0.5)));
    return lerp(ShadowColor, LitColor, light);
}

technique ShadowReceiver
{
    pass P0
    {
        VertexShader = compile vs_2_0 ReceiverVS();
        PixelShader = compile ps_2_0 ReceiverPS();
        CullMode = None;
    }
}
