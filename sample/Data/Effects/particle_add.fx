// Glowing particles, sparks, flares and pick-up glows: added onto the scene by their alpha, without writing depth, both sides drawn.
float4x4 g_mViewProjection;
float4x4 g_mView;

texture tex0;

sampler2D sTex0 = sampler_state
{
    Texture = <tex0>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};

float4 BlendPS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    return tex2D(sTex0, tex) * color;
}

technique Blend
{
    pass P0
    {
        Lighting = false;
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = One;
        ZWriteEnable = false;
        FogEnable = true;
        PixelShader = compile ps_2_0 BlendPS();
    }
}
