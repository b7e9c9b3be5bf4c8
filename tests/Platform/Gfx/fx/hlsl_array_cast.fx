// Vectors cast to arrays, as skinning shaders of the time unpack their blend weights and
// indices: element k is component k. A comment inside the value, a value on the next line and
// a declarator list.
float4x4 g_m;   // element [r][c] is (4r + c) / 16

struct VS_OUTPUT { float4 Pos : POSITION; float4 Color : COLOR0; };

VS_OUTPUT CastVS(float4 pos : POSITION) {
    VS_OUTPUT o;
    o.Pos = pos;
    float w[4] = (float[4]) /* row 1 */ g_m[1];   // 4, 5, 6, 7 (/ 16)
    int4 order = int4(3, 2, 1, 0);
    const int i[4] = (int[4])order;
    float t[3] = (float[3])
        g_m[2].zyx, u = 1;                        // 10, 9, 8 (/ 16)
    o.Color = float4(w[i[0]] - w[i[3]] * 0.5,     // 5 / 16
                     t[0] - t[2] * 0.5,           // 6 / 16
                     w[2] * u + i[1] / 16.0,      // 8 / 16
                     1.0);
    return o;
}

float4 ColorPS(float4 color : COLOR0) : COLOR { return color; }

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_2_0 CastVS();
        PixelShader = compile ps_2_0 ColorPS();
    }
}
