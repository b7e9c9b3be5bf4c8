// Per-pixel lighting written the way many shaders of the time were: results of mul with a
// float4x4 and of texture reads land in float3 and float2 variables, output members and
// accumulators, and the compiler keeps the leading components.
float4x4 World : World;
float4x4 WorldViewProjection : WorldViewProjection;
float4x4 ViewInverse : ViewInverse;
float4 LightPosition : Position = {100.0f, 100.0f, -100.0f, 1.0f};
float4 LightColor : Diffuse = {1.0f, 0.95f, 0.9f, 1.0f};
float4 AmbientColor : Ambient = {0.15f, 0.15f, 0.2f, 1.0f};
float4 SpecularColor : Specular = {0.5f, 0.5f, 0.5f, 1.0f};
float SpecularPower = 24.0f;
float4 UVScale = {1.0f, 1.0f, 0.0f, 0.0f};

texture ColorTexture : Diffuse;
sampler2D ColorSampler = sampler_state
{
    Texture = <ColorTexture>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
};

struct AppData
{
    float4 Position : POSITION;
    float4 Normal : NORMAL;
    float2 UV : TEXCOORD0;
};

struct VertexOutput
{
    float4 HPosition : POSITION;
    float2 UV : TEXCOORD0;
    float3 WorldNormal : TEXCOORD1;
    float3 LightVec : TEXCOORD2;
    float3 WorldView : TEXCOORD3;
};

VertexOutput PhongVS(AppData IN)
{
    VertexOutput OUT;
    float3 Pw = mul(IN.Position, World);
    OUT.WorldNormal = mul(IN.Normal, World);
    OUT.LightVec = LightPosition - Pw;
    OUT.WorldView = ViewInverse[3] - Pw;
    float2 scaled = IN.UV * UVScale;
    OUT.UV = scaled;
    OUT.HPosition = mul(IN.Position, WorldViewProjection);
    return OUT;
}

float4 PhongPS(VertexOutput IN) : COLOR
{
    float3 Nn = normalize(IN.WorldNormal);
    float3 Ln = normalize(IN.LightVec);
    float3 Vn = normalize(IN.WorldView);
    float3 Hn = normalize(Vn + Ln);
    float4 litV = lit(dot(Ln, Nn), dot(Hn, Nn), SpecularPower);
    float3 diffContrib = litV.y * LightColor;
    float3 specContrib;
    specContrib = litV.z * LightColor * SpecularColor;
    float3 texColor = tex2D(ColorSampler, IN.UV);
    float3 result = AmbientColor;
    result += diffContrib;
    result *= texColor;
    result += specContrib;
    float alpha = tex2D(ColorSampler, IN.UV).a;
    return float4(result, alpha);
}

technique Main
{
    pass p0
    {
        VertexShader = compile vs_2_0 PhongVS();
        ZEnable = true;
        ZWriteEnable = true;
        CullMode = None;
        PixelShader = compile ps_2_0 PhongPS();
    }
}
