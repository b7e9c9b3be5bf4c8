// Vignette by pixel position (VPOS), shader model 3.
texture ColorBuffer;
sampler ColorSampler = sampler_state { Texture = <ColorBuffer>; MinFilter = Point; MagFilter = Point; };
float2 ScreenSize = {64, 64};
float Strength = 0.8;

struct VSOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };

VSOut FullscreenVS(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VSOut o;
    o.pos = pos;
    o.uv = uv;
    return o;
}

float4 VignettePS(float2 uv : TEXCOORD0, float2 screenPos : VPOS) : COLOR
{
    float2 centred = screenPos / ScreenSize - 0.5;
    float fade = 1.0 - dot(centred, centred) * Strength;
    return tex2D(ColorSampler, uv) * fade;
}

technique Vignette
{
    pass P0
    {
        VertexShader = compile vs_3_0 FullscreenVS();
        PixelShader = compile ps_3_0 VignettePS();
        ZEnable = false;
        CullMode = None;
    }
}
