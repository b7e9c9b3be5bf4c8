// Bloom, second step: spreads the bright parts that bloom.fx kept vertically, on the same
// 256 x 192 copy of the frame (every texture parameter is that copy).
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

// One texel of the small copy, down.
static const float TEXEL = 1.0 / 192.0;
// The same nine-tap Gaussian as the first step, centre first.
static const float W0 = 0.2042;
static const float W1 = 0.1802;
static const float W2 = 0.1238;
static const float W3 = 0.0663;
static const float W4 = 0.0276;

float3 Tap(float2 uv)
{
    return tex2D(sSource, uv).rgb;
}

// Each pair of neighbouring outer taps is read as one: the filtered read between them, placed
// by their weights, returns their weighted mean. Five reads give the nine-tap sum.
static const float W12 = W1 + W2;
static const float W34 = W3 + W4;
static const float AT12 = (W1 + 2.0 * W2) / (W1 + W2);
static const float AT34 = (3.0 * W3 + 4.0 * W4) / (W3 + W4);

float4 BlurPS(float2 uv : TEXCOORD0) : COLOR0
{
    float2 offset = float2(0.0, TEXEL);
    float3 sum = Tap(uv) * W0;
    sum += (Tap(uv + offset * AT12) + Tap(uv - offset * AT12)) * W12;
    sum += (Tap(uv + offset * AT34) + Tap(uv - offset * AT34)) * W34;
    // The frame adds this weighted by itself (source colour times source colour): the square
    // root makes what is added the blurred brightness itself, so the faint halo stays visible.
    return float4(sqrt(sum), 1.0);
}

technique Blur
{
    pass P0
    {
        AlphaBlendEnable = false;
        ZEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        PixelShader = compile ps_2_0 BlurPS();
    }
}
