// A car's shadow: its soft shadow texture laid on the terrain below the car, blended, without
// writing depth; the mesh lies a hair above the road, so a small depth bias keeps it on top.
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

float4 ShadowPS(float2 tex : TEXCOORD0) : COLOR
{
    return float4(0, 0, 0, tex2D(sTex0, tex).a * 0.6);
}

technique Shadow
{
    pass P0
    {
        Lighting = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZWriteEnable = false;
        FogEnable = false;
        PixelShader = compile ps_2_0 ShadowPS();
    }
}
