// The planar shadow of an object drawn with holey.fx: half darkness, blended, no depth writes.
float4x4 g_mViewProjection;
float4x4 g_mView;

float4 HoleyShadowPS() : COLOR
{
    return float4(0, 0, 0, 0.5);
}

technique HoleyShadow
{
    pass P0
    {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZWriteEnable = false;
        FogEnable = false;
        PixelShader = compile ps_2_0 HoleyShadowPS();
    }
}
