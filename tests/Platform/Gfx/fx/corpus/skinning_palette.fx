// Skinning with up to four influences per vertex from a palette of 4x3 bone matrices. The
// palette size is a static constant; the influence count is a uniform argument, so each
// technique compiles its own loop.
static const int BONE_COUNT = 26;

float4x3 g_boneMatrices[BONE_COUNT] : BONES;
float4x4 g_viewProjection : VIEWPROJECTION;
float3 g_sunDirection = {0.3f, -0.8f, 0.5f};
float4 g_tint : DIFFUSE = {0.8f, 0.75f, 0.7f, 1.0f};
float4 g_ambient : AMBIENT = {0.25f, 0.25f, 0.3f, 1.0f};

struct SkinnedVertex
{
    float4 position : POSITION;
    float4 weights  : BLENDWEIGHT;
    float4 bones    : BLENDINDICES;
    float3 normal   : NORMAL;
    float2 uv       : TEXCOORD0;
};

struct ShadedVertex
{
    float4 position : POSITION;
    float4 color    : COLOR0;
    float2 uv       : TEXCOORD0;
};

ShadedVertex SkinVS(SkinnedVertex v, uniform int influences)
{
    int4 bone = (int4)v.bones;   // indices stored as floats
    float weight[4] = { v.weights.x, v.weights.y, v.weights.z, v.weights.w };
    int index[4] = { bone.x, bone.y, bone.z, bone.w };

    float3 position = 0;
    float3 normal = 0;
    float remaining = 1.0f;
    for (int k = 0; k < influences; k++)
    {
        // The last influence takes whatever weight the others left.
        float w = (k == influences - 1) ? remaining : weight[k];
        remaining -= w;
        position += mul(v.position, g_boneMatrices[index[k]]) * w;
        normal += mul(v.normal, (float3x3)g_boneMatrices[index[k]]) * w;
    }

    ShadedVertex o;
    o.position = mul(float4(position, 1.0f), g_viewProjection);
    float light = saturate(dot(normalize(normal), -g_sunDirection));
    o.color = float4(g_ambient.rgb + g_tint.rgb * light, g_tint.a);
    o.uv = v.uv;
    return o;
}

technique FourInfluences { pass Skin { VertexShader = compile vs_2_0 SkinVS(4); CullMode = None; } }
technique TwoInfluences  { pass Skin { VertexShader = compile vs_2_0 SkinVS(2); CullMode = None; } }
technique Rigid          { pass Skin { VertexShader = compile vs_1_1 SkinVS(1); CullMode = None; } }
