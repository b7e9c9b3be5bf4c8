// Planar shadows: the shadow geometry darkens what lies under it by half, blended, without
// writing depth, so overlapping shadow parts do not hide the ground.
//
// No vertex shader: vertices go through the device's world, view and projection, because the
// frame gives the shadow layer its flattening matrix as the device's world (and each static
// mesh its own world); a shader reading only the effect's view-projection would miss both.
float4x4 g_mViewProjection;
float4x4 g_mView;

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
        PixelShader = compile ps_2_0 ShadowPS();
    }
}
