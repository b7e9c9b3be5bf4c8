// Cars and their parts: the paint texture times the vertex colour, unlit, with alpha testing so
// that cut-out parts show their holes.
float4x4 g_mViewProjection;
float4x4 g_mView;

texture tex0;

sampler2D sTex0 = sampler_state
{
    Texture = <tex0>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Wrap;
    AddressV = Wrap;
};

float4 CarPS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    return tex2D(sTex0, tex) * color;
}

technique Car
{
    pass P0
    {
        Lighting = false;
        AlphaTestEnable = true;
        AlphaRef = 64;
        AlphaFunc = Greater;
        PixelShader = compile ps_2_0 CarPS();
    }
}
