// Scrolling texture through the texture transform of stage 0.
float4x4 TexScroll : TEXTUREMATRIX;
texture WaterTex;

technique Scroll
{
    pass p0
    {
        TextureTransform[0] = <TexScroll>;
        TextureTransformFlags[0] = Count2;
        TexCoordIndex[0] = PassThru;
        Texture[0] = <WaterTex>;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        Lighting = FALSE;
        CULLMODE = NONE;
    }
}
