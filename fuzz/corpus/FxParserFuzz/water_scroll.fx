// Water: two scrolling normal maps and a fresnel blend between two colours.
float4x4 matWorldViewProj;
float fTime : TIME;
float2 vScroll0 = {0.03, 0.01};
float2 vScroll1 = {-0.02, 0.025};
float4 vDeepColor = {0.0, 0.15, 0.3, 1.0};
float4 vShallowColor = {0.2, 0.5, 0.6, 1.0};

texture tWaves;
sampler sWaves = sampler_state { Texture = <tWaves>; AddressU = Wrap; AddressV = Wrap; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };

struct WaterVertex
{
    float4 Pos : POSITION;
    float2 Uv0 : TEXCOORD0;
    float2 Uv1 : TEXCOORD1;
    float3 View : TEXCOORD2;
};

WaterVertex WaterVS(float4 Pos : POSITION, float2 Uv : TEXCOORD0)
{
    WaterVertex Out = (WaterVertex)0;
    Out.Pos = mul(Pos, matWorldViewProj);
    Out.Uv0 = Uv + vScroll0 * fTime;
    Out.Uv1 = Uv * 1.7 + vScroll1 * fTime;
    Out.View = float3(0, 0, 1);
    return Out;
}

float4 WaterPS(WaterVertex In) : COLOR
{
    float3 n0 = tex2D(sWaves, In.Uv0).rgb * 2 - 1;
    float3 n1 = tex2D(sWaves, In.Uv1).rgb * 2 - 1;
    float3 n = normalize(n0 + n1 + float3(0, 0, 1));
    float fresnel = pow(1 - saturate(dot(n, In.View)), 3);
    return lerp(vDeepColor, vShallowColor, fresnel);
}

technique Water
{
    pass P0
    {
        VertexShader = compile vs_2_0 WaterVS();
        PixelShader = compile ps_2_0 WaterPS();
        AlphaBlendEnable = FALSE;
        CullMode = NONE;
    }
}
