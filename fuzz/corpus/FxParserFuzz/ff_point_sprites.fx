// Point sprites through the fixed-function pipeline, with a vertex format set by the pass.
float PointSizeValue = 8.0;
texture SpriteTexture;

technique PointSprites
{
    pass P0
    {
        FVF = XYZ | Diffuse;
        PointSpriteEnable = true;
        PointScaleEnable = false;
        PointSize = <PointSizeValue>;
        PointSize_Min = 1.0;
        PointSize_Max = 64.0;
        PointScale_A = 0.0;
        PointScale_B = 0.0;
        PointScale_C = 1.0;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZWriteEnable = false;
        Lighting = false;
        CullMode = None;
        Texture[0] = <SpriteTexture>;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
    }
}
