// Post-processing: grey scale of the scene texture; only a pixel shader, the quad comes
// pre-transformed.
texture SceneTexture;
sampler SceneSampler = sampler_state
{
    Texture = <SceneTexture>;
    MinFilter = Point;
    MagFilter = Point;
    AddressU = Clamp;
    AddressV = Clamp;
};

float Amount = 1.0f;

float4 GrayPS(float2 uv : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(SceneSampler, uv);
    float g = dot(c.rgb, float3(0.299f, 0.587f, 0.114f));
    return float4(lerp(c.rgb, g.xxx, Amount), c.a);
}

technique Grayscale
{
    pass P0
    {
        ZEnable = false;
        CullMode = None;
        PixelShader = compile ps_2_0 GrayPS();
    }
}
