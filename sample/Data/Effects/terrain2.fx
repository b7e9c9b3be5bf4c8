// The land plane: its colour texture stretched once over the level, times a detail texture
// repeated by the second texture coordinates, unlit. It lies under everything else and is
// drawn first, so it writes no depth: its two huge triangles would otherwise show through the
// road in thin stripes where their interpolated depth falls short.
float4x4 g_mViewProjection;
float4x4 g_mView;

texture tex0;
texture tex1;

sampler2D sColour = sampler_state
{
    Texture = <tex0>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};

sampler2D sDetail = sampler_state
{
    Texture = <tex1>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Wrap;
    AddressV = Wrap;
};

float4 TerrainPS(float4 color : COLOR0, float2 tex : TEXCOORD0, float2 detail : TEXCOORD1) : COLOR
{
    float4 c = tex2D(sColour, tex) * color;
    c.rgb *= tex2D(sDetail, detail).rgb * 2.0;
    return c;
}

technique Terrain
{
    pass P0
    {
        Lighting = false;
        ZWriteEnable = false;
        PixelShader = compile ps_2_0 TerrainPS();
    }
}
