/*
 * Two-stage multitexturing: base texture modulated by a light map on the second set of
 * texture coordinates, doubled for brightness.
 */
texture tBase;
texture tLightMap;

sampler sBase = sampler_state
{
    Texture   = <tBase>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Point;
};

sampler sLightMap = sampler_state
{
    Texture   = <tLightMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU  = Clamp;
    AddressV  = Clamp;
};

technique LightMapped
{
    pass Single
    {
        Lighting = False;
        CullMode = None;

        Sampler[0] = (sBase);
        Sampler[1] = (sLightMap);

        TexCoordIndex[0] = 0;
        TexCoordIndex[1] = 1;

        ColorOp[0]   = SelectArg1;
        ColorArg1[0] = Texture;
        ColorOp[1]   = Modulate2x;
        ColorArg1[1] = Texture;
        ColorArg2[1] = Current;
        ColorOp[2]   = Disable;

        AlphaOp[0]   = SelectArg1;
        AlphaArg1[0] = Diffuse;
        AlphaOp[1]   = SelectArg1;
        AlphaArg1[1] = Current;
        AlphaOp[2]   = Disable;
    }
}
