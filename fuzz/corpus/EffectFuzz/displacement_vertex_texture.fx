// Displacement by a height map read in the vertex shader (shader model 3), written with
// CRLF line ends and upper-case state names: a vertex input structure, an output structure
// returned through an out parameter, a function declared before it is defined.
float4x4 WorldViewProj;
texture HeightMap;
sampler2D HeightSampler = sampler_state
{
    texture = (HeightMap);
    MINFILTER = POINT; MAGFILTER = POINT; MIPFILTER = NONE;
    ADDRESSU = BORDER; ADDRESSV = CLAMP; BorderColor = 0xffffffff;
};
#define SCALE(x) \
    ((x) * 0.5)
struct VS_INPUT { float4 Position : POSITION; float3 Normal : NORMAL; float2 Tex : TEXCOORD; };
struct VS_OUTPUT { float4 Position : POSITION; float2 Tex : TEXCOORD; float4 Diffuse : COLOR; };
float4 Prototype(float2 uv);
void DisplaceVS(VS_INPUT In, out VS_OUTPUT Out)
{
    float h = tex2Dlod(HeightSampler, float4(In.Tex, 0, 0)).r;
    Out.Position = mul(In.Position + float4(In.Normal * SCALE(h), 0), WorldViewProj);
    Out.Tex = In.Tex;
    Out.Diffuse = float4(0xFF / 255.0, 1, 1, 1);
}
float4 Prototype(float2 uv) { return float4(uv, 0, 1); }
float4 ShowPS(VS_OUTPUT In) : color { return Prototype(In.Tex) * In.Diffuse; }
technique Displace < string Name = "x"; >
{
    pass P0 < >
    {
        VertexShader = compile vs_3_0 DisplaceVS();
        PixelShader = compile ps_3_0 ShowPS();
        CullMode = NONE; ZWriteEnable = FALSE; ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE; SrcBlend = SRCALPHA; DestBlend = INVSRCALPHA;
        StencilEnable = true; StencilFunc = Always; StencilPass = Replace; StencilRef = 1;
    }
}
