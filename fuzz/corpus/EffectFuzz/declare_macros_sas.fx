// Parameters declared through macros of an include file, the scripting annotations of
// editors of the time (a STANDARDSGLOBAL parameter, technique and pass scripts), a texture2D,
// and samplers without a state block: one reading the stage its register names, one reading
// whatever its stage holds.
#include "declare_macros.fxh"

float Script : STANDARDSGLOBAL <
    string UIWidget = "none";
    string ScriptClass = "object";
    string ScriptOrder = "standard";
    string ScriptOutput = "color";
    string Script = "Technique=Main;";
> = 0.8;

DECLARE_TEXTURE(Diffuse, "diffuse.dds")
DECLARE_TEXTURE(Detail, "detail.dds")
DECLARE_COLOR(Tint, 1, 0.9, 0.8)

texture2D LightMap < string ResourceType = "2D"; >;
sampler2D LightSampler : register(s3);
sampler2D StageSampler;

float4x4 WorldViewProj : WorldViewProjection < string UIWidget = "None"; >;

struct VOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };

VOut MainVS(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VOut o;
    o.pos = mul(pos, WorldViewProj);
    o.uv = uv;
    return o;
}

float4 MainPS(VOut i) : COLOR
{
    float4 base = tex2D(DiffuseSampler, i.uv) * tex2D(DetailSampler, i.uv * 4) * Tint;
    return base * tex2D(LightSampler, i.uv) + tex2D(StageSampler, i.uv) * 0.1;
}

technique Main < string Script = "Pass=p0;"; string Description = "Lit and detailed"; int Order = 1; bool Enabled = true; float2 Range = {0, 1}; >
{
    pass p0 < string Script = "Draw=geometry;"; >
    {
        VertexShader = compile vs_2_0 MainVS();
        PixelShader = compile ps_2_0 MainPS();
        ZEnable = true;
        ZWriteEnable = true;
        CullMode = None;
    }
};
