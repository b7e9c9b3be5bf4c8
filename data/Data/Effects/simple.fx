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

struct VS_OUTPUT
{
    float4 Pos : POSITION;
    float4 Color : COLOR0;
    float2 Tex : TEXCOORD0;
};

// Batched geometry is already in world space.
VS_OUTPUT SimpleVS(float4 pos : POSITION, float4 color : COLOR0, float2 tex : TEXCOORD0)
{
    VS_OUTPUT o;
    o.Pos = mul(pos, g_mViewProjection);
    o.Color = color;
    o.Tex = tex;
    return o;
}

float4 SimplePS(VS_OUTPUT i) : COLOR
{
    return tex2D(sTex0, i.Tex) * i.Color;
}

technique Simple
{
    pass P0
    {
        VertexShader = compile vs_2_0 SimpleVS();
        PixelShader = compile ps_2_0 SimplePS();
    }
}
