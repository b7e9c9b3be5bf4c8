// A vertex shader writing the fog factor (FOG output) for the fixed-function fog blend.
float4x4 WorldView;
float4x4 Projection;
float FogStartDistance = 10;
float FogEndDistance = 200;
float4 FogTint = {0.7, 0.7, 0.75, 1};

struct FogVertex
{
    float4 Position : POSITION;
    float4 Color    : COLOR0;
    float  Fog      : FOG;
};

FogVertex FogVS(float4 pos : POSITION, float4 color : COLOR0)
{
    FogVertex o;
    float4 viewPos = mul(pos, WorldView);
    o.Position = mul(viewPos, Projection);
    o.Color = color;
    o.Fog = saturate((FogEndDistance - viewPos.z) / (FogEndDistance - FogStartDistance));
    return o;
}

float4 FogPS(float4 color : COLOR0, float fog : FOG) : COLOR
{
    return lerp(FogTint, color, fog);
}

technique VertexFog
{
    pass p0
    {
        VertexShader = compile vs_2_0 FogVS();
        PixelShader = compile ps_2_0 FogPS();
        FogEnable = false;
        CullMode = none;
    }
}
