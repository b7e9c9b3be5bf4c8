// A textured quad: position through g_mWorldViewProjection, colour from tex0 times the vertex colour.
float4x4 g_mWorldViewProjection : WORLDVIEWPROJECTION;
shared float4 g_vAmbient = {1, 1, 1, 1};
texture tex0;

sampler2D sTex0 = sampler_state
{
    Texture = <tex0>;
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct VS_OUTPUT
{
    float4 Pos : POSITION;
    float4 Color : COLOR0;
    float2 Tex : TEXCOORD0;
};

VS_OUTPUT QuadVS(float4 pos : POSITION, float4 color : COLOR0, float2 tex : TEXCOORD0)
{
    VS_OUTPUT o;
    o.Pos = mul(pos, g_mWorldViewProjection);
    o.Color = color;
    o.Tex = tex;
    return o;
}

float4 QuadPS(VS_OUTPUT i) : COLOR
{
    return tex2D(sTex0, i.Tex) * i.Color * g_vAmbient;
}

technique Textured
{
    pass P0
    {
        CullMode = None;
        ZEnable = False;
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 QuadPS();
    }
}
