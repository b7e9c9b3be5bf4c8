// One file for Direct3D 9 and 10: the Direct3D 10 technique and its state objects are passed
// over, the Direct3D 9 technique is used.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 Color = {0.2, 0.6, 1.0, 1.0};

RasterizerState NoCulling { CullMode = NONE; };
DepthStencilState DepthOn { DepthEnable = TRUE; DepthWriteMask = ALL; DepthFunc = LESS_EQUAL; };
BlendState NoBlending { AlphaToCoverageEnable = FALSE; BlendEnable[0] = FALSE; };

struct VOut { float4 pos : POSITION; };

VOut ColorVS(float4 pos : POSITION)
{
    VOut o;
    o.pos = mul(pos, WorldViewProj);
    return o;
}

float4 ColorPS() : COLOR { return Color; }

float4 ColorPS10(float4 pos : SV_Position) : SV_Target { return Color; }

technique10 Main10 < string Script = "Pass=p0;"; >
{
    pass p0 < string Script = "Draw=geometry;"; >
    {
        SetVertexShader(CompileShader(vs_4_0, ColorVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, ColorPS10()));
        SetRasterizerState(NoCulling);
        SetDepthStencilState(DepthOn, 0);
        SetBlendState(NoBlending, float4(0.0f, 0.0f, 0.0f, 0.0f), 0xFFFFFFFF);
    }
}

technique Main < string Script = "Pass=p0;"; >
{
    pass p0 < string Script = "Draw=geometry;"; >
    {
        VertexShader = compile vs_2_0 ColorVS();
        PixelShader = compile ps_2_0 ColorPS();
        ZEnable = true;
        ZWriteEnable = true;
        CullMode = None;
    }
}
