// Vertex shaders kept in an array and chosen by a parameter at draw time.
float4x4 WorldViewProj;
float4 Colors[3] = { {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1} };
int Variant = 1;

struct VOut { float4 pos : POSITION; float4 color : COLOR0; };

VOut VariantVS(float4 pos : POSITION, uniform int variant)
{
    VOut o;
    o.pos = mul(pos, WorldViewProj);
    o.color = Colors[variant];
    return o;
}

VertexShader VariantShaders[3] = {
    compile vs_2_0 VariantVS(0),
    compile vs_2_0 VariantVS(1),
    compile vs_2_0 VariantVS(2)
};

technique Variants
{
    pass P0
    {
        VertexShader = (VariantShaders[Variant]);
        PixelShader = null;
        CullMode = None;
    }
}
