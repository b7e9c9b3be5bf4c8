// Reflection of a cube map. The sampler is declared untyped; texCUBE makes it a cube sampler.
float4x4 World : World;
float4x4 WorldViewProj : WorldViewProjection;
float3 EyePos : CameraPosition;
float Reflectivity = 0.8;
float4 BaseColor = {0.1, 0.1, 0.15, 1.0};

textureCUBE EnvironmentMap < string type = "CUBE"; string name = "sky_cube.dds"; >;
sampler EnvironmentSampler = sampler_state
{
    Texture = <EnvironmentMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
    AddressW = Clamp;
};

struct VS_OUT
{
    float4 Pos : POSITION;
    float3 Reflect : TEXCOORD0;
};

VS_OUT ReflectVS(float4 pos : POSITION, float3 normal : NORMAL)
{
    VS_OUT o;
    o.Pos = mul(pos, WorldViewProj);
    float3 worldPos = mul(pos, World).xyz;
    float3 n = normalize(mul(normal, (float3x3)World));
    float3 eye = normalize(worldPos - EyePos);
    o.Reflect = reflect(eye, n);
    return o;
}

float4 ReflectPS(VS_OUT i) : COLOR
{
    return lerp(BaseColor, texCUBE(EnvironmentSampler, i.Reflect), Reflectivity);
}

technique EnvironmentMapped
{
    pass P0
    {
        VertexShader = compile vs_2_0 ReflectVS();
        PixelShader = compile ps_2_0 ReflectPS();
        CullMode = none;
    }
}
