// A wrecked car's look (its alternate material): the rust texture, darkened, alpha tested.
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

float4 HoleyPS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(sTex0, tex) * color;
    c.rgb *= 0.6;
    return c;
}

technique Holey
{
    pass P0
    {
        Lighting = false;
        AlphaTestEnable = true;
        AlphaRef = 64;
        AlphaFunc = Greater;
        PixelShader = compile ps_2_0 HoleyPS();
    }
}
