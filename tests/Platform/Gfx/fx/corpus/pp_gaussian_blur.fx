// Separable Gaussian blur, seven taps; the offsets and weights are unsized arrays sized by
// their initial values.
texture InputTexture;
sampler InputSampler = sampler_state
{
    Texture = <InputTexture>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};

float2 PixelSize = {1.0 / 512.0, 1.0 / 512.0};
float Offsets[] = {-3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0};
float Weights[] = {0.03125, 0.109375, 0.21875, 0.28125, 0.21875, 0.109375, 0.03125};

float4 Blur(float2 uv, float2 direction)
{
    float4 sum = 0;
    for (int i = 0; i < 7; i++)
        sum += tex2D(InputSampler, uv + direction * PixelSize * Offsets[i]) * Weights[i];
    return sum;
}

float4 BlurHorizontalPS(float2 uv : TEXCOORD0) : COLOR0 { return Blur(uv, float2(1, 0)); }
float4 BlurVerticalPS(float2 uv : TEXCOORD0) : COLOR0 { return Blur(uv, float2(0, 1)); }

technique GaussianBlur
{
    pass Horizontal
    {
        ZEnable = false;
        CullMode = None;
        PixelShader = compile ps_2_0 BlurHorizontalPS();
    }
    pass Vertical
    {
        ZEnable = false;
        CullMode = None;
        PixelShader = compile ps_2_0 BlurVerticalPS();
    }
}
