// A screen-space pass shared with a later API's path: the pixel shader reads the pixel position
// through SV_POSITION declared with the two components it uses, to dither a vignette.
float4 ScreenSize = {64.0f, 64.0f, 0.015625f, 0.015625f};
float VignettePower = 1.5f;

texture SceneTexture;
sampler SceneSampler = sampler_state
{
    Texture = <SceneTexture>;
    MinFilter = Point;
    MagFilter = Point;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct QuadVertex
{
    float4 Position : POSITION;
    float2 UV : TEXCOORD0;
};

QuadVertex QuadVS(float4 Position : POSITION, float2 UV : TEXCOORD0)
{
    QuadVertex OUT;
    OUT.Position = Position;
    OUT.UV = UV;
    return OUT;
}

struct PixelInput
{
    float2 ScreenPos : SV_POSITION;
    float2 UV : TEXCOORD0;
};

float4 VignettePS(PixelInput IN) : COLOR
{
    float2 centered = IN.ScreenPos * ScreenSize.zw * 2.0f - 1.0f;
    float fade = saturate(1.0f - pow(dot(centered, centered) * 0.5f, VignettePower));
    float dither = frac(dot(IN.ScreenPos, float2(0.5f, 0.25f))) / 255.0f;
    float4 scene = tex2D(SceneSampler, IN.UV);
    return float4(scene.rgb * fade + dither, scene.a);
}

technique Vignette
{
    pass p0
    {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_3_0 QuadVS();
        PixelShader = compile ps_3_0 VignettePS();
    }
}
