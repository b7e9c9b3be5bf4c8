// Bloom, first step: keeps what is brighter than the threshold and spreads it horizontally.
// Draws the 256 x 192 copy of the frame onto itself (every texture parameter is that copy).
texture tex0;

sampler2D sSource = sampler_state
{
    Texture = <tex0>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};

// One texel of the small copy, across.
static const float TEXEL = 1.0 / 256.0;
// Below this brightness nothing glows; above it the excess is stretched back to 0..1.
static const float THRESHOLD = 0.45;
static const float GAIN = 1.0 / (1.0 - 0.45);
// A nine-tap Gaussian (sigma 2 texels), centre first.
static const float W0 = 0.2042;
static const float W1 = 0.1802;
static const float W2 = 0.1238;
static const float W3 = 0.0663;
static const float W4 = 0.0276;

float3 Bright(float2 uv)
{
    return saturate((tex2D(sSource, uv).rgb - THRESHOLD) * GAIN);
}

float4 BrightBlurPS(float2 uv : TEXCOORD0) : COLOR0
{
    float2 offset = float2(TEXEL, 0.0);
    float3 sum = Bright(uv) * W0;
    sum += (Bright(uv + offset) + Bright(uv - offset)) * W1;
    sum += (Bright(uv + offset * 2.0) + Bright(uv - offset * 2.0)) * W2;
    sum += (Bright(uv + offset * 3.0) + Bright(uv - offset * 3.0)) * W3;
    sum += (Bright(uv + offset * 4.0) + Bright(uv - offset * 4.0)) * W4;
    return float4(sum, 1.0);
}

technique BrightBlur
{
    pass P0
    {
        AlphaBlendEnable = false;
        ZEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        PixelShader = compile ps_2_0 BrightBlurPS();
    }
}
