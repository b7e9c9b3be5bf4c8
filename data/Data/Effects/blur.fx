// Motion blur: a radial smear of the frame copy towards (Forward) or away from the screen
// centre, as long as SpeedRatio says. Its alpha is the mask's times the speed, so that when the
// result is blended over the frame only the borders blur, and only at speed. The renderer
// counts on that product: it draws nothing where the mask's alpha is 0.
texture tex0;   // the frame drawn so far
texture tex1;   // the mask: alpha 0 in the middle, 1 at the borders

float SpeedRatio = 0.0;
bool Forward = true;

sampler2D sFrame = sampler_state
{
    Texture = <tex0>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};

sampler2D sMask = sampler_state
{
    Texture = <tex1>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};

// How far, as a fraction of the way to the centre, one step of the smear reaches at a speed
// ratio of 1. The smear spans seven steps.
static const float REACH = 0.012;

// Four taps, each in the middle of a pair of neighbouring steps, average the smear as eight
// taps one step apart would, at half the texture reads: the blur is the costliest of the post
// effects on a software rasteriser.
float4 RadialBlurPS(float2 uv : TEXCOORD0) : COLOR0
{
    float direction = Forward ? 1.0 : -1.0;
    float2 offset = (float2(0.5, 0.5) - uv) * (REACH * SpeedRatio * direction);
    float3 sum = tex2D(sFrame, uv + offset * 0.5).rgb;
    sum += tex2D(sFrame, uv + offset * 2.5).rgb;
    sum += tex2D(sFrame, uv + offset * 4.5).rgb;
    sum += tex2D(sFrame, uv + offset * 6.5).rgb;
    float coverage = tex2D(sMask, uv).a * saturate(SpeedRatio);
    return float4(sum * 0.25, coverage);
}

technique RadialBlur
{
    pass P0
    {
        AlphaBlendEnable = false;
        ZEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        PixelShader = compile ps_2_0 RadialBlurPS();
    }
}
