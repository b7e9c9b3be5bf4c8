// Matrix swizzles pick elements by row and column: _m02_m12_m22 is the third column's top
// three, _11 the first element (one-based).
float4x4 g_m;

struct VS_OUTPUT { float4 Pos : POSITION; };
VS_OUTPUT PassVS(float4 pos : POSITION) { VS_OUTPUT o; o.Pos = pos; return o; }

float4 ColumnPS() : COLOR {
    return float4(g_m._m02_m12_m22, 1.0 - g_m._11);
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_2_0 PassVS();
        PixelShader = compile ps_2_0 ColumnPS();
    }
}
