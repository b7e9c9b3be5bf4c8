// Fixed-function transforms from a constant matrix and from matrix parameters, one of them
// named after the detail texture it scales, and one picked from an array by a parameter.
static const float4x4 Ident = {
    1, 0, 0, 0,
    0, 1, 0, 0,
    0, 0, 1, 0,
    0, 0, 0, 1
};
float4x4 DetailTexture = { 4, 0, 0, 0,  0, 4, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1 };
float4x4 Views[2];
int ViewIndex = 1;

texture BaseMap;
texture DetailMap;

technique DetailMapped
{
    pass P0
    {
        WorldTransform[0] = <Ident>;
        ViewTransform = <Views[ViewIndex]>;
        ProjectionTransform = <Ident>;
        TextureTransform[1] = <DetailTexture>;
        TextureTransformFlags[1] = Count2;
        TexCoordIndex[1] = 0;
        Lighting = false;
        CullMode = None;
        Texture[0] = <BaseMap>;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        Texture[1] = <DetailMap>;
        ColorOp[1] = Modulate2x;
        ColorArg1[1] = Texture;
        ColorArg2[1] = Current;
        VertexShader = NULL;
        PixelShader = 0;
    }
}
