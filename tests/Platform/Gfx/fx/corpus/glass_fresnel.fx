// Glass: alpha-blended, more opaque at grazing angles.
float4x4 WVP : WORLDVIEWPROJECTION;
float4x4 WorldIT : WORLDINVERSETRANSPOSE;
float4 GlassTint = {0.6, 0.8, 0.9, 1.0};
float FresnelPower = 2.5;
float MinOpacity = 0.15;

struct VIn { float4 p : POSITION; float3 n : NORMAL; };
struct VOut { float4 p : POSITION; float3 n : TEXCOORD0; };

VOut GlassVS(VIn v)
{
    VOut o;
    o.p = mul(v.p, WVP);
    o.n = mul(v.n, (float3x3)WorldIT);
    return o;
}

float4 GlassPS(VOut i) : COLOR
{
    float facing = abs(normalize(i.n).z);
    float opacity = MinOpacity + (1 - MinOpacity) * pow(1 - facing, FresnelPower);
    return float4(GlassTint.rgb, opacity);
}

technique Glass
{
    pass Back
    {
        CullMode = CW;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        VertexShader = compile vs_2_0 GlassVS();
        PixelShader = compile ps_2_0 GlassPS();
    }
    pass Front
    {
        CullMode = CCW;
        VertexShader = compile vs_2_0 GlassVS();
        PixelShader = compile ps_2_0 GlassPS();
    }
}
