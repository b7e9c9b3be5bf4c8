// VPOS gives whole pixel numbers from the top left: red on odd columns, green on odd rows.
struct VS_OUTPUT { float4 Pos : POSITION; };
VS_OUTPUT PassVS(float4 pos : POSITION) { VS_OUTPUT o; o.Pos = pos; return o; }

float4 GridPS(float2 vpos : VPOS) : COLOR {
    return float4(frac(vpos * 0.5) * 2.0, 0.0, 1.0);
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_3_0 PassVS();
        PixelShader = compile ps_3_0 GridPS();
    }
}
