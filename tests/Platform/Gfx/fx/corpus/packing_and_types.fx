// Matrix packing, template types, typedefs, attributes and pragmas.
#pragma pack_matrix(column_major)

typedef float4 colour;
typedef matrix<float, 4, 4> transform;

row_major float4x4 RowMajorWorld;
column_major float4x4 ColumnMajorViewProj;
matrix<float, 3, 3> NormalMatrix;
vector<float, 3> Offset = {0, 0, 0};
colour Tint = {0.4, 0.9, 0.5, 1};
half3 Half = half3(1, 1, 1);

struct Shaded { float4 pos : POSITION; colour c : COLOR0; };

Shaded TypesVS(float4 pos : POSITION, float3 n : NORMAL)
{
    Shaded o;
    float4 world = mul(pos, RowMajorWorld) + float4(Offset, 0);
    o.pos = mul(world, ColumnMajorViewProj);
    float3 nn = normalize(mul(n, NormalMatrix));
    o.c = Tint * (0.5 + 0.5 * nn.z) * float4(Half, 1);
    return o;
}

colour TypesPS(colour c : COLOR0) : COLOR
{
    colour sum = 0;
    [unroll] for (int i = 0; i < 4; i++) sum += c * 0.25;
    return sum;
}

technique Types
{
    pass P0
    {
        VertexShader = compile vs_2_0 TypesVS();
        PixelShader = compile ps_2_b TypesPS();
        CullMode = None;
    }
}
