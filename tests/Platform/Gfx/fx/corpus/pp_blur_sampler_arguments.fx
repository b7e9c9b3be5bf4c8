// One blur pixel shader for both directions, the sampler and the step given as uniform
// arguments of the compile statements (an element of a parameter array among them).
texture SceneMap;
texture BloomMap;
sampler2D SceneSampler = sampler_state { Texture = <SceneMap>; };
sampler2D BloomSampler = sampler_state { Texture = <BloomMap>; };
float2 Offsets[2] = { {0.01, 0}, {0, 0.01} };
struct VOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VOut VS(float4 pos : POSITION, float2 uv : TEXCOORD0) { VOut o; o.pos = pos; o.uv = uv; return o; }
float4 BlurPS(float2 uv : TEXCOORD0, uniform sampler2D source, uniform float2 step) : COLOR
{
    return (tex2D(source, uv - step) + tex2D(source, uv) + tex2D(source, uv + step)) / 3;
}
technique Blur
{
    pass H { CullMode = None; VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 BlurPS(SceneSampler, Offsets[0]); }
    pass V { CullMode = None; VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 BlurPS(BloomSampler, float2(0, 0.01)); }
}
