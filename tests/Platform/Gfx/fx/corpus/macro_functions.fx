// Function-like macros in shader code, in parameter declarations and in pass states.
#define SQUARE(x) ((x) * (x))
#define LUMINANCE(c) dot((c).rgb, float3(0.299, 0.587, 0.114))
#define DECLARE_TEXTURE(name) \
    texture name##Texture; \
    sampler name##Sampler = sampler_state { Texture = <name##Texture>; MinFilter = Linear; MagFilter = Linear; }
#define OPAQUE_STATES \
    AlphaBlendEnable = false; \
    ZWriteEnable = true; \
    CullMode = None
#define PASS(vs, ps) VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps()

DECLARE_TEXTURE(Base);
DECLARE_TEXTURE(Mask);

float4x4 Transform;
float Contrast = 1.2;

struct Interp { float4 pos : POSITION; float2 uv : TEXCOORD0; };

Interp MacroVS(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    Interp o;
    o.pos = mul(pos, Transform);
    o.uv = uv;
    return o;
}

float4 MacroPS(Interp i) : COLOR
{
    float4 base = tex2D(BaseSampler, i.uv);
    float mask = LUMINANCE(tex2D(MaskSampler, i.uv));
    return float4(base.rgb * SQUARE(Contrast) * mask, base.a);
}

technique Macros
{
    pass P0
    {
        OPAQUE_STATES;
        PASS(MacroVS, MacroPS);
    }
}
