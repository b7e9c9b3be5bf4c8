// The sky dome: the dome's texture times its vertex colours, which carry the sky's colour
// gradient, the sun's glow and the dome's opacity in their alpha. Drawn first in the frame,
// before the level, seen from inside: no culling, no depth test or write (the sky clears the
// depth after it). Unlit; the renderer's sky pass has fog off.
//
// The frame has just been cleared to black, so blending the dome over it by its alpha gives
// colour times alpha and alpha times alpha: the shader writes that itself and the pass does
// not blend, sparing every pixel of the screen the read of what lies below. The dome's texture
// is stretched over the whole sky and always seen magnified, so its first level is the only one
// ever read: without a mip filter no level is chosen per pixel.
//
// No vertex shader: the vertices go through the device's world, view and projection, which the
// renderer's sky pass sets (identity, the camera's rotation-only view, the sky projection).
texture tex0;

sampler2D sTex0 = sampler_state
{
    Texture = <tex0>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = None;
    AddressU = Wrap;
    AddressV = Clamp;
};

float4 SkyDomePS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(sTex0, tex) * color;
    return float4(c.rgb * c.a, c.a * c.a);
}

technique SkyDome
{
    pass P0
    {
        Lighting = false;
        ZEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        AlphaBlendEnable = false;
        PixelShader = compile ps_2_0 SkyDomePS();
    }
}
