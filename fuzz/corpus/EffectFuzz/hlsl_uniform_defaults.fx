// Uniform parameters of entry points that the compile statements leave out: their default
// values hold, and one without a default is 0. Each stage has its own, yet the stages must
// still share one global block.
struct VS_OUTPUT { float4 Pos : POSITION; };
VS_OUTPUT PassVS(float4 pos : POSITION, uniform float scale = 1.0) { VS_OUTPUT o; o.Pos = pos * scale; return o; }

float4 ColorPS(uniform int extra, uniform float4 color = float4(0.25, 0.5, 0.75, 1.0)) : COLOR {
    return color + extra;
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_2_0 PassVS();
        PixelShader = compile ps_2_0 ColorPS();
    }
}
