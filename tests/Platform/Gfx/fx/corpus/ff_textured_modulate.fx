//
// Fixed-function texturing: the diffuse colour times a texture, no lighting.
//
texture DiffuseMap < string ResourceName = "default_color.dds"; >;

float4x4 World      : WORLD;
float4x4 View       : VIEW;
float4x4 Projection : PROJECTION;

technique FixedTextured
{
    pass P0
    {
        WorldTransform[0]   = (World);
        ViewTransform       = (View);
        ProjectionTransform = (Projection);

        Lighting     = FALSE;
        CullMode     = NONE;
        ZEnable      = TRUE;

        Texture[0]   = (DiffuseMap);
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = LINEAR;
        AddressU[0]  = WRAP;
        AddressV[0]  = WRAP;

        ColorOp[0]   = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0]   = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        ColorOp[1]   = DISABLE;
        AlphaOp[1]   = DISABLE;

        VertexShader = NULL;
        PixelShader  = NULL;
    }
}
