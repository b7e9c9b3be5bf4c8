// The plain effect: the first texture times the vertex colour, unlit. It also stands in for
// any effect file that is missing, so it declares the parameters the frame sets on every
// effect and the shared per-frame values.
shared float4x4 g_mViewInv;
shared float4 g_vLight = {0, 0, -1, 1};
shared float4 g_vLightColor = {1, 1, 1, 1};
shared float4 g_vAmbient = {1, 1, 1, 1};
shared float4 g_vCameraPos = {0, 0, 0, 1};

float4x4 g_mViewProjection;
float4x4 g_mView;

texture tex0;

sampler2D sTex0 = sampler_state
{
    Texture = <tex0>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Wrap;
    AddressV = Wrap;
};

// No vertex shader: vertices go through the device's world, view and projection, unlit, as
// the frame sets them: a static mesh's own world, a layer's world, or the identity for batched
// geometry, which is already in world space.
float4 SimplePS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    return tex2D(sTex0, tex) * color;
}

technique Simple
{
    pass P0
    {
        Lighting = false;
        PixelShader = compile ps_2_0 SimplePS();
    }
}
