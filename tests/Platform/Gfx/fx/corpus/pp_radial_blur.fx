// Radial blur towards a centre; the sample count is a macro.
#define SAMPLES 12
#define STEP (1.0 / SAMPLES)

texture SceneMap;
sampler SceneMapSampler = sampler_state { Texture = <SceneMap>; AddressU = Clamp; AddressV = Clamp; MinFilter = Linear; MagFilter = Linear; };
float2 Centre = {0.5, 0.5};
float BlurLength = 0.15;

float4 RadialPS(float2 uv : TEXCOORD0) : COLOR
{
    float2 toCentre = Centre - uv;
    float4 sum = 0;
    for (int i = 0; i < SAMPLES; i++)
        sum += tex2D(SceneMapSampler, uv + toCentre * BlurLength * (i * STEP));
    return sum * STEP;
}

technique RadialBlur
{
    pass Blur
    {
        ZEnable = FALSE;
        CullMode = NONE;
        PixelShader = compile ps_2_a RadialPS();
    }
}
