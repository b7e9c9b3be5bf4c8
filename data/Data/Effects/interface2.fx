// Interface screens marked "smooth": as interface.fx, but the texture is filtered linearly, so
// artwork drawn at another size than its own looks soft rather than blocky. Quads in screen
// pixels under layer 195's screen camera, texture colour and coverage only, no light needed,
// no depth.
texture tex0;

technique InterfaceSmooth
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
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        MipFilter[0] = None;
        AddressU[0] = Clamp;
        AddressV[0] = Clamp;
    }
}
