// The sky dome: the dome's texture times its vertex colours, which carry the sky's colour
// gradient, the sun's glow and the dome's opacity in their alpha. Drawn first in the frame,
// before the level, seen from inside: no culling, no depth test or write (the sky clears the
// depth after it). Unlit; the renderer's sky pass has fog off.
//
// No vertex shader: the vertices go through the device's world, view and projection, which the
// renderer's sky pass sets (identity, the camera's rotation-only view, the sky projection).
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

float4 SkyDomePS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    return tex2D(sTex0, tex) * color;
}

technique SkyDome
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
        PixelShader = compile ps_2_0 SkyDomePS();
    }
}
