// tex1D reads an untyped sampler: the ramp's second texel of four is green.
texture g_ramp;
sampler RampSampler = sampler_state {
    Texture = <g_ramp>;
    MinFilter = Point;
    MagFilter = Point;
    AddressU = Clamp;
};

struct VS_OUTPUT { float4 Pos : POSITION; };
VS_OUTPUT PassVS(float4 pos : POSITION) { VS_OUTPUT o; o.Pos = pos; return o; }

float4 RampPS() : COLOR {
    return tex1D(RampSampler, 0.375);
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_2_0 PassVS();
        PixelShader = compile ps_2_0 RampPS();
    }
}
