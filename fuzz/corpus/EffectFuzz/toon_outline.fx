// Cartoon outline: the back faces pushed out along their normals in black, then the model.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float OutlineWidth = 0.02;
float4 OutlineColor = {0, 0, 0, 1};
float4 FillColor = {1, 0.8, 0.2, 1};

float4 OutlineVS(float4 pos : POSITION, float3 normal : NORMAL) : POSITION
{
    return mul(float4(pos.xyz + normal * OutlineWidth, 1), WorldViewProj);
}

float4 FillVS(float4 pos : POSITION, out float4 color : COLOR0) : POSITION
{
    color = FillColor;
    return mul(pos, WorldViewProj);
}

float4 ConstantPS(uniform float4 color) : COLOR { return color; }
float4 ColorPS(float4 color : COLOR0) : COLOR { return color; }

technique Outlined
{
    pass Outline
    {
        CullMode = CCW;
        VertexShader = compile vs_1_1 OutlineVS();
        PixelShader = compile ps_1_1 ConstantPS(OutlineColor);
    }
    pass Fill
    {
        CullMode = None;
        VertexShader = compile vs_1_1 FillVS();
        PixelShader = compile ps_1_1 ColorPS();
    }
}
