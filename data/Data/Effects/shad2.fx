// Planar shadows: the shadow geometry darkens what lies under it by half, blended, without
// writing depth, so overlapping shadow parts do not hide the ground.
float4x4 g_mViewProjection;
float4x4 g_mView;

float4 ShadowVS(float4 pos : POSITION) : POSITION
{
    return mul(pos, g_mViewProjection);
}

float4 ShadowPS() : COLOR
{
    return float4(0, 0, 0, 0.5);
}

technique Shadow
{
    pass P0
    {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZWriteEnable = false;
        FogEnable = false;
        VertexShader = compile vs_2_0 ShadowVS();
        PixelShader = compile ps_2_0 ShadowPS();
    }
}
