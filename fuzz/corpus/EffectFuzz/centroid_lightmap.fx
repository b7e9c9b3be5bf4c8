// Light-map coordinates sampled at the centroid, so that multisampled edges do not read
// outside the chart.
float4x4 WorldViewProj;
texture LightMapTexture;
texture AlbedoTexture;
sampler LightMap = sampler_state { Texture = <LightMapTexture>; MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
sampler Albedo = sampler_state { Texture = <AlbedoTexture>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };

struct VS_OUTPUT
{
    float4 Pos : POSITION;
    float2 AlbedoUV : TEXCOORD0;
    float2 LightUV : TEXCOORD1;
};

VS_OUTPUT LightMapVS(float4 pos : POSITION, float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1)
{
    VS_OUTPUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.AlbedoUV = uv0;
    o.LightUV = uv1;
    return o;
}

struct PS_INPUT
{
    float2 AlbedoUV : TEXCOORD0;
    float2 LightUV : TEXCOORD1_centroid;
};

float4 LightMapPS(PS_INPUT i) : COLOR
{
    return tex2D(Albedo, i.AlbedoUV) * tex2D(LightMap, i.LightUV) * 2;
}

technique LightMapped { pass P0 { VertexShader = compile vs_3_0 LightMapVS(); PixelShader = compile ps_3_0 LightMapPS(); CullMode = None; } }
