// A pixel shader reading the pixel position through SV_Position declared with two components:
// whole pixel numbers from the top left, as VPOS gives them: red on odd columns, green on odd
// rows.
struct VS_OUTPUT { float4 Pos : POSITION; };
VS_OUTPUT PassVS(float4 pos : POSITION) { VS_OUTPUT o; o.Pos = pos; return o; }

float4 GridPS(float2 pixel : SV_Position) : COLOR {
    return float4(frac(pixel * 0.5) * 2.0, 0.0, 1.0);
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_3_0 PassVS();
        PixelShader = compile ps_3_0 GridPS();
    }
}
