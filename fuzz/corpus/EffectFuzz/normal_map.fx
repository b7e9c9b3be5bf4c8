// Tangent-space normal mapping.
float4x4 WorldViewProj : WorldViewProjection;
float4x4 WorldInverse : WorldInverse;
float4 LightPosObject = {0, 10, -10, 1};
texture NormalMap < string ResourceName = "bumps_normal.dds"; string ResourceType = "2D"; >;
texture ColorMap < string ResourceName = "bricks.dds"; >;

sampler2D NormalSampler = sampler_state {
    Texture = <NormalMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
};
sampler2D ColorSampler = sampler_state {
    Texture = <ColorMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
};

struct a2v {
    float4 Position : POSITION;
    float2 TexCoord : TEXCOORD0;
    float3 Normal   : NORMAL;
    float3 Tangent  : TANGENT;
    float3 Binormal : BINORMAL;
};

struct v2f {
    float4 Position : POSITION;
    float2 TexCoord : TEXCOORD0;
    float3 LightVec : TEXCOORD1;
};

v2f BumpVS(a2v IN)
{
    v2f OUT;
    OUT.Position = mul(IN.Position, WorldViewProj);
    OUT.TexCoord = IN.TexCoord;
    float3x3 objToTangent = float3x3(IN.Tangent, IN.Binormal, IN.Normal);
    float3 L = LightPosObject.xyz - IN.Position.xyz;
    OUT.LightVec = mul(objToTangent, L);
    return OUT;
}

float4 BumpPS(v2f IN) : COLOR
{
    float3 N = tex2D(NormalSampler, IN.TexCoord).xyz * 2.0 - 1.0;
    float3 L = normalize(IN.LightVec);
    float4 base = tex2D(ColorSampler, IN.TexCoord);
    return base * (0.2 + saturate(dot(N, L)));
}

technique NormalMapping
{
    pass p0
    {
        VertexShader = compile vs_2_0 BumpVS();
        PixelShader = compile ps_2_0 BumpPS();
        ZEnable = true;
        ZWriteEnable = true;
        CullMode = None;
    }
}
