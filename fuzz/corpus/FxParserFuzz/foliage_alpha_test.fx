// Foliage cards swaying in the wind, cut out by alpha testing.
float4x4 ViewProjection;
float4x4 World;
float Time;
float WindStrength = 0.1;
float2 WindDirection = {1.0, 0.3};
texture LeafTexture;
sampler LeafSampler = sampler_state { Texture = <LeafTexture>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };

struct LeafOut { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 tint : COLOR0; };

LeafOut SwayVS(float4 pos : POSITION, float2 uv : TEXCOORD0, float4 color : COLOR0)
{
    LeafOut o;
    float4 world = mul(pos, World);
    float sway = sin(Time * 2.0 + world.x * 0.5) * WindStrength * (1.0 - uv.y);
    world.xz += WindDirection * sway;
    o.pos = mul(world, ViewProjection);
    o.uv = uv;
    o.tint = color;
    return o;
}

float4 LeafPS(LeafOut i) : COLOR
{
    float4 c = tex2D(LeafSampler, i.uv) * i.tint;
    c.a = max(c.a, 0.75);
    return c;
}

technique Foliage
{
    pass P0
    {
        AlphaTestEnable = true;
        AlphaRef = 0x80;
        AlphaFunc = GreaterEqual;
        CullMode = None;
        VertexShader = compile vs_2_0 SwayVS();
        PixelShader = compile ps_2_0 LeafPS();
    }
}
