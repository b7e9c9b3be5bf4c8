// Detail texturing in pixel shader 1.4: the base colour plus a signed detail texture.
float4x4 WorldViewProjection : WorldViewProjection;
float DetailScale = 8.0;
float DetailStrength = 0.5;

texture BaseMap;
texture DetailMap;

sampler BaseSampler = sampler_state { Texture = (BaseMap); MipFilter = Linear; MinFilter = Linear; MagFilter = Linear; };
sampler DetailSampler = sampler_state { Texture = (DetailMap); MipFilter = Linear; MinFilter = Linear; MagFilter = Linear; AddressU = Wrap; AddressV = Wrap; };

struct VSOut { float4 Pos : POSITION; float2 Base : TEXCOORD0; float2 Detail : TEXCOORD1; };

VSOut DetailVS(float4 Pos : POSITION, float2 Tex : TEXCOORD0)
{
    VSOut o;
    o.Pos = mul(Pos, WorldViewProjection);
    o.Base = Tex;
    o.Detail = Tex * DetailScale;
    return o;
}

float4 DetailPS(VSOut i) : COLOR
{
    float4 base = tex2D(BaseSampler, i.Base);
    float4 detail = tex2D(DetailSampler, i.Detail) - 0.5;
    return base + detail * DetailStrength;
}

technique Detail14
{
    pass P0
    {
        VertexShader = compile vs_1_1 DetailVS();
        PixelShader = compile ps_1_4 DetailPS();
        CullMode = None;
    }
}
