// Shader model 3 entry points that return through out parameters: a point size, a depth and
// a second render target beside the colour, with the face register read, and locals named
// as GLSL reserves them (input, output, sample, filter, smooth, mix).
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 Tint = {1, 1, 1, 1};
float PointScale = 4;

void SceneVS(in float4 pos : POSITION, in float2 tex : TEXCOORD0,
             out float4 oPos : POSITION, out float2 oTex : TEXCOORD0, out float oSize : PSIZE)
{
    oPos = mul(pos, WorldViewProj);
    oTex = tex;
    oSize = PointScale;
}

float3 mix(float3 a, float3 b) { return a * 0.5 + b * 0.5; }
float4 smooth(float4 input) { float4 output = input; return output; }

void ScenePS(in float2 tex : TEXCOORD0, float face : VFACE,
             out float4 color : COLOR0, out float4 normalOut : COLOR1, out float depth : DEPTH)
{
    float4 sample = smooth(float4(tex, 0, 1));
    float filter = face > 0 ? 1.0 : 0.5;
    color = float4(mix(sample.rgb, Tint.rgb), 1) * filter;
    normalOut = float4(0.5, 0.5, 1, 1);
    depth = 0.5;
}

technique Deferred
{
    pass P0
    {
        VertexShader = compile vs_3_0 SceneVS();
        PixelShader = compile ps_3_0 ScenePS();
        CullMode = None;
    }
}
