// Bloom, first step: keep what is brighter than a threshold, scaled down for the blur.
texture SourceTex;
sampler2D SourceSampler = sampler_state
{
    Texture = <SourceTex>;
    MinFilter = Linear; MagFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
};
float Threshold = 0.7;
float Intensity = 1.5;
float2 TexelSize = {1.0 / 256.0, 1.0 / 256.0};

struct QuadOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };

QuadOut QuadVS(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    QuadOut o;
    o.pos = float4(pos.xy, 0.5, 1.0);
    o.uv = uv + TexelSize * 0.5;
    return o;
}

float4 BrightPS(float2 uv : TEXCOORD0) : COLOR
{
    float3 c = tex2D(SourceSampler, uv).rgb;
    float luminance = dot(c, float3(0.2126, 0.7152, 0.0722));
    return float4(c * saturate(luminance - Threshold) * Intensity, 1.0);
}

technique BrightPass
{
    pass P0
    {
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 BrightPS();
    }
}
