// Two-sided lighting of leaves by the face register: back faces flip the normal.
float4x4 WorldViewProj;
float3 LightDir = {0.3, 0.8, -0.5};
float4 FrontColor = {0.3, 0.7, 0.2, 1};
float4 BackColor = {0.5, 0.8, 0.3, 1};

struct VOut { float4 pos : POSITION; float3 n : TEXCOORD0; };

VOut LeafVS(float4 pos : POSITION, float3 n : NORMAL)
{
    VOut o;
    o.pos = mul(pos, WorldViewProj);
    o.n = n;
    return o;
}

float4 LeafPS(VOut i, float face : VFACE) : COLOR
{
    float3 n = normalize(i.n) * sign(face);
    float lit = saturate(dot(n, -normalize(LightDir))) * 0.8 + 0.2;
    return (face > 0 ? FrontColor : BackColor) * lit;
}

technique TwoSided
{
    pass P0
    {
        VertexShader = compile vs_3_0 LeafVS();
        PixelShader = compile ps_3_0 LeafPS();
        CullMode = None;
    }
}
