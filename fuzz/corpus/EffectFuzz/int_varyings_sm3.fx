// A material index passed from vertex to pixel shader as an integer, selecting a colour.
float4x4 WVP;
float4 Palette[4] = { {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1} };
int MaterialIndex = 2;

struct VOut
{
    float4 Position : POSITION;
    int Material : TEXCOORD3;
    float2 UV : TEXCOORD0;
};

VOut IndexVS(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VOut o;
    o.Position = mul(pos, WVP);
    o.Material = MaterialIndex;
    o.UV = uv;
    return o;
}

float4 IndexPS(int material : TEXCOORD3, float2 uv : TEXCOORD0) : COLOR
{
    return Palette[material] * (0.5 + 0.5 * uv.x);
}

technique Indexed { pass P0 { VertexShader = compile vs_3_0 IndexVS(); PixelShader = compile ps_3_0 IndexPS(); CullMode = None; } }
