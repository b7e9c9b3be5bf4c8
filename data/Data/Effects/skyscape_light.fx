// The sky dome lit: the dome's texture times its vertex colours, brightened by a light colour.
// Every sky loads it as the dome's second effect; the dome draws with its first effect, so this
// one takes part only in the device's loss and reset. Same states as the dome's own effect.
//
// No vertex shader: the vertices go through the device's world, view and projection.
float4 g_vLightColor = {1, 1, 1, 1};

texture tex0;

sampler2D sTex0 = sampler_state
{
    Texture = <tex0>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Wrap;
    AddressV = Clamp;
};

float4 SkyLightPS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    float4 lit = tex2D(sTex0, tex) * color;
    return float4(saturate(lit.rgb * g_vLightColor.rgb), lit.a);
}

technique SkyLight
{
    pass P0
    {
        Lighting = false;
        ZEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        PixelShader = compile ps_2_0 SkyLightPS();
    }
}
