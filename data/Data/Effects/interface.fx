// Interface screens, their cursors and the glyphs of bitmap fonts: quads in screen pixels,
// drawn after layer 195 has set its screen camera as the device's view, so the fixed-function
// pipeline places them. The texture alone gives colour and coverage: the quads' vertex colours
// are not set, and no light is needed (menus shown without a level have none). Point sampling
// keeps glyphs and window borders sharp; the quads map texels 1:1.
texture tex0;

technique Interface
{
    pass P0
    {
        VertexShader = NULL;
        PixelShader = NULL;
        Lighting = false;
        FogEnable = false;
        SpecularEnable = false;
        ZEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        AlphaTestEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        Texture[0] = <tex0>;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Texture;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Texture;
        ColorOp[1] = Disable;
        AlphaOp[1] = Disable;
        MinFilter[0] = Point;
        MagFilter[0] = Point;
        MipFilter[0] = None;
        AddressU[0] = Clamp;
        AddressV[0] = Clamp;
    }
}
