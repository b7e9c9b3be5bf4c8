// Toon shading: the lighting term looks up a one-dimensional ramp through an untyped sampler.
float4x4 WVP : WORLDVIEWPROJECTION;
float4x4 W : WORLD;
float3 LightDir = {0.0, 0.0, 1.0};
float4 InkColor = {0.0, 0.0, 0.0, 1.0};
float4 SurfaceColor = {0.9, 0.5, 0.1, 1.0};

texture ToonRamp < string ResourceName = "toon_ramp.tga"; >;
sampler RampSampler = sampler_state
{
    Texture = <ToonRamp>;
    MinFilter = Point;
    MagFilter = Point;
    AddressU = Clamp;
};

struct VSOUT
{
    float4 pos : POSITION;
    float3 normal : TEXCOORD0;
};

VSOUT ToonVS(float4 pos : POSITION, float3 normal : NORMAL)
{
    VSOUT o;
    o.pos = mul(pos, WVP);
    o.normal = mul(normal, (float3x3)W);
    return o;
}

float4 ToonPS(VSOUT i) : COLOR
{
    float lambert = saturate(dot(normalize(i.normal), -LightDir));
    float4 band = tex1D(RampSampler, lambert);
    return SurfaceColor * band;
}

technique Toon
{
    pass Shade
    {
        VertexShader = compile vs_2_0 ToonVS();
        PixelShader = compile ps_2_0 ToonPS();
        CullMode = None;
    }
}
