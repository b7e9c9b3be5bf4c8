// Interface quads given in screen pixels (pre-transformed), drawn with the fixed-function
// stages and blended over the scene.
texture Atlas;
float4 Fade = {1, 1, 1, 0.75};

technique Interface
{
    pass P0
    {
        ZEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        Lighting = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        TextureFactor = <Fade>;
        Texture[0] = <Atlas>;
        MinFilter[0] = Point;
        MagFilter[0] = Point;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate;
        AlphaArg1[0] = Diffuse;
        AlphaArg2[0] = TFactor;
        ColorOp[1] = Disable;
    }
}
