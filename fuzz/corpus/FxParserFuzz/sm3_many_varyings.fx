// Shader model 3 stages linked through TEXCOORD8, TEXCOORD9 and COLOR2, a vertex shader named
// main, and the compiler's pragmas.
#pragma warning(disable: 3205)
#pragma pack_matrix(row_major)

float4x4 WorldViewProj;

struct VOut
{
    float4 pos : POSITION;
    float4 extraA : TEXCOORD8;
    float4 extraB : TEXCOORD9;
    float4 tint : COLOR2;
};

VOut main(float4 pos : POSITION)
{
    VOut o;
    o.pos = mul(pos, WorldViewProj);
    o.extraA = 0.25;
    o.extraB = 0.5;
    o.tint = 0.1;
    return o;
}

float4 SumPS(VOut i) : COLOR { return i.extraA + i.extraB + i.tint; }

technique Sum { pass P { CullMode = None; VertexShader = compile vs_3_0 main(); PixelShader = compile ps_3_0 SumPS(); } }
