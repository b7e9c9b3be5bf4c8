// modf may store the whole part in an int.
float g_value = 2.75;

struct VS_OUTPUT { float4 Pos : POSITION; };
VS_OUTPUT PassVS(float4 pos : POSITION) { VS_OUTPUT o; o.Pos = pos; return o; }

float4 SplitPS() : COLOR {
    int whole;
    float part = modf(g_value, whole);
    return float4(part, whole / 4.0, 0.0, 1.0);   // (0.75, 0.5, 0, 1)
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_2_0 PassVS();
        PixelShader = compile ps_2_0 SplitPS();
    }
}
