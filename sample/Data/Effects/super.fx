// The smart bomb's flash: a screen-sized quad in pixels whose grey vertex colour rises to white
// and falls to black; added onto the picture, drawn over everything.
float4x4 g_mViewProjection;
float4x4 g_mView;

float4 SuperPS(float4 color : COLOR0) : COLOR
{
    return float4(color.rgb, 1);
}

technique Super
{
    pass P0
    {
        Lighting = false;
        CullMode = None;
        ZEnable = false;
        ZWriteEnable = false;
        FogEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        PixelShader = compile ps_2_0 SuperPS();
    }
}
