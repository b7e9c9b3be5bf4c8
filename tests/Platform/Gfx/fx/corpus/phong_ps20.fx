// Per-pixel Blinn-Phong shading with one point light.
float4x4 g_mWorld : WORLD;
float4x4 g_mWorldViewProjection : WORLDVIEWPROJECTION;
float3 g_vEyePosition : CAMERAPOSITION = {0, 0, -5};
float3 g_vLightPosition <string UIName = "Light Position";> = {2, 3, -4};
float4 g_vDiffuse = {0.7, 0.2, 0.2, 1};
float4 g_vSpecular = {1, 1, 1, 1};
float g_fShininess <float UIMin = 1; float UIMax = 128;> = 32;

struct VS_OUTPUT
{
    float4 Position : POSITION;
    float3 WorldPos : TEXCOORD0;
    float3 Normal   : TEXCOORD1;
};

VS_OUTPUT PhongVS(float4 vPos : POSITION, float3 vNormal : NORMAL)
{
    VS_OUTPUT Output;
    Output.Position = mul(vPos, g_mWorldViewProjection);
    Output.WorldPos = mul(vPos, g_mWorld).xyz;
    Output.Normal = mul(vNormal, (float3x3)g_mWorld);
    return Output;
}

float4 PhongPS(VS_OUTPUT In) : COLOR0
{
    float3 N = normalize(In.Normal);
    float3 L = normalize(g_vLightPosition - In.WorldPos);
    float3 V = normalize(g_vEyePosition - In.WorldPos);
    float3 H = normalize(L + V);
    float diffuse = saturate(dot(N, L));
    float specular = pow(saturate(dot(N, H)), g_fShininess);
    return g_vDiffuse * diffuse + g_vSpecular * specular + float4(0.05, 0.05, 0.05, 0);
}

technique Phong
{
    pass P0
    {
        VertexShader = compile vs_2_0 PhongVS();
        PixelShader  = compile ps_2_0 PhongPS();
        CullMode = None;
    }
}
