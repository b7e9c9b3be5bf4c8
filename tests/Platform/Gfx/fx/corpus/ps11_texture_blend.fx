// Shader model 1.1: a vertex shader and a pixel shader blending two textures by the vertex
// colour's alpha.
float4x4 mWVP;
texture texA;
texture texB;
sampler2D samA = sampler_state { Texture = <texA>; MinFilter = Linear; MagFilter = Linear; };
sampler2D samB = sampler_state { Texture = <texB>; MinFilter = Linear; MagFilter = Linear; };

void BlendVS(in float4 iPos : POSITION, in float4 iColor : COLOR0, in float2 iUV : TEXCOORD0,
             out float4 oPos : POSITION, out float4 oColor : COLOR0,
             out float2 oUV0 : TEXCOORD0, out float2 oUV1 : TEXCOORD1)
{
    oPos = mul(iPos, mWVP);
    oColor = iColor;
    oUV0 = iUV;
    oUV1 = iUV * 2.0;
}

float4 BlendPS(float4 color : COLOR0, float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1) : COLOR0
{
    float4 a = tex2D(samA, uv0);
    float4 b = tex2D(samB, uv1);
    return lerp(a, b, color.a) * color;
}

technique Blend11
{
    pass p0
    {
        VertexShader = compile vs_1_1 BlendVS();
        PixelShader  = compile ps_1_1 BlendPS();
        CullMode = None;
    }
}
