// One pair of functions compiled into several techniques by uniform arguments.
float4x4 WVP;
float4 Base = {0.5, 0.5, 0.5, 1};
float4 Rim = {0.4, 0.6, 1.0, 1};
texture Detail;
sampler DetailSampler = sampler_state { Texture = <Detail>; };

struct VO { float4 p : POSITION; float3 n : TEXCOORD0; float2 uv : TEXCOORD1; };

VO VariantVS(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0, uniform float scale)
{
    VO o;
    o.p = mul(float4(p.xyz * scale, 1), WVP);
    o.n = n;
    o.uv = uv;
    return o;
}

float4 VariantPS(VO i, uniform bool useDetail, uniform bool useRim) : COLOR
{
    float4 c = Base;
    if (useDetail) c *= tex2D(DetailSampler, i.uv);
    if (useRim) c += Rim * pow(1 - abs(normalize(i.n).z), 2);
    return c;
}

technique Full { pass P0 { VertexShader = compile vs_2_0 VariantVS(1.0); PixelShader = compile ps_2_0 VariantPS(true, true); CullMode = None; } }
technique NoRim { pass P0 { VertexShader = compile vs_2_0 VariantVS(1.0); PixelShader = compile ps_2_0 VariantPS(true, false); CullMode = None; } }
technique Plain { pass P0 { VertexShader = compile vs_2_0 VariantVS(0.9); PixelShader = compile ps_2_0 VariantPS(false, false); CullMode = None; } }
