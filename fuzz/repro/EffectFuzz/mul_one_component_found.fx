// Vertex lighting in a 1.1 vertex shader; the pixel stage is the fixed-function one.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4x4 World : WORLD;
float3 LightDirection = normalize(float3(1, -1, 1));
float4 LightColor = float4(1, 1, 1, 1);
float4 AmbientColor = float4(0.2, 0.2, 0.2, 1);
texture BaseTexture;

struct VS_OUT
{
    float4 Position : POSITION;
    float4 Diffuse  : COLOR0;
    float2 UV       : TEXCOORD0;
};

VS_OUT LightVS(float1 Pos : POSITION, float3 Normal : NORMAL, float2 UV : TEXCOORD0)
{
    VS_OUT Out;
    Out.Position = mul(Pos, WorldViewProj);
    float3 N = normalize(mul(Normal, (float3x3)World));
    Out.Diffuse = AmbientColor + LightColor * max(0, dot(N, -LightDirection));
    Out.UV = UV;
    return Out;
}

technique VertexLit
{
    pass P0
    {
        VertexShader = compile vs_1_1 LightVS();
        PixelShader = NULL;
        Texture[0] = <BaseTexture>;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        CullMode = None;
    }
}
