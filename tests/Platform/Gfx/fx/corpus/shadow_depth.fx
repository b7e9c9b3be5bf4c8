// Shadow map, first step: the depth from the light written as colour.
float4x4 LightWorldViewProj : LIGHTWVP;

struct DepthOut
{
    float4 Pos   : POSITION;
    float2 Depth : TEXCOORD0;
};

DepthOut DepthVS(float4 Pos : POSITION)
{
    DepthOut o;
    o.Pos = mul(Pos, LightWorldViewProj);
    o.Depth = o.Pos.zw;
    return o;
}

float4 DepthPS(float2 Depth : TEXCOORD0) : COLOR
{
    return Depth.x / Depth.y;
}

technique ShadowDepth
{
    pass P0
    {
        VertexShader = compile vs_2_0 DepthVS();
        PixelShader = compile ps_2_0 DepthPS();
        CullMode = CW;
        ZEnable = true;
        ZWriteEnable = true;
        AlphaBlendEnable = false;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    }
}
