// Transforms from a constant matrix, from a matrix parameter (named like the texture it
// moves), and from the element of a matrix array a parameter picks; states of the last of
// the sixteen samplers.
static const float4x4 Ident = { 1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1 };
static const float4x4 Shift = { 1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0.5, 0.25, 0, 1 };
float4x4 DetailTexture = { 2, 0, 0, 0,  0, 2, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1 };
float4x4 Cameras[2];
int Camera = 1;
texture g_detail;

technique T {
    pass P {
        WorldTransform[0] = <Ident>;
        ViewTransform = <Shift>;
        TextureTransform[0] = <DetailTexture>;
        ProjectionTransform = <Cameras[Camera]>;
        Texture[15] = <g_detail>;
        AddressU[15] = Clamp;
    }
}
