// A pixel shader taking the vertex shader's output structure, POSITION included (which it
// cannot read), beside a two-component VPOS: red on odd columns, green on odd rows.
struct VS_OUTPUT { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
VS_OUTPUT PassVS(float4 pos : POSITION, float2 tex : TEXCOORD0) { VS_OUTPUT o; o.Pos = pos; o.Tex = tex; return o; }

float4 GridPS(VS_OUTPUT i, float2 vpos : VPOS) : COLOR {
    return float4(frac(vpos * 0.5) * 2.0, i.Tex.x * 0.0, 1.0);
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_3_0 PassVS();
        PixelShader = compile ps_3_0 GridPS();
    }
}
