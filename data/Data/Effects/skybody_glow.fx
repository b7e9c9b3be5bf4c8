// A glowing sky body (the sun): the texture added onto the dome, weighted by its alpha times the
// vertex alpha, which the sky lowers while an overcast cloud type fades in. The vertex colour's
// own red, green and blue are not used. Unlit, no culling and no depth; the renderer's sky pass
// has fog off.
//
// No vertex shader: the quad's vertices are already placed in the world, and the device's world,
// view and projection of the sky pass take them to the screen.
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

float4 SkyGlowPS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    float4 texel = tex2D(sTex0, tex);
    return float4(texel.rgb, texel.a * color.a);
}

technique SkyGlow
{
    pass P0
    {
        Lighting = false;
        ZEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = One;
        PixelShader = compile ps_2_0 SkyGlowPS();
    }
}
