// Fixed-function pass: only device states and the texture of stage 0.
texture tex0 < string file = "checker.tga"; >;

technique FixedFunction
{
    pass P0
    {
        VertexShader = NULL;
        PixelShader = NULL;
        ZEnable = false;
        ZWriteEnable = False;
        CullMode = None;
        AlphaBlendEnable = TRUE;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        AlphaRef = 0x80;
        AlphaFunc = GreaterEqual;
        Lighting = false;
        FogColor = 0xff808080;
        FogStart = 10.5;
        DiffuseMaterialSource = Color1;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        AlphaOp[1] = Disable;
        MinFilter[0] = Linear;
        AddressU[0] = Clamp;
    }
}
