// A float4 handed to a float3 parameter, and to a float parameter, is cut to its first
// components, as Direct3D 9's compiler does.
float4 g_color = {1.0, 0.5, 0.25, 0.0};

float3 Halve(float3 c) { return c * 0.5; }
float Brightest(float r, float g) { return max(r, g); }

struct VS_OUTPUT { float4 Pos : POSITION; };
VS_OUTPUT PassVS(float4 pos : POSITION) { VS_OUTPUT o; o.Pos = pos; return o; }

float4 TruncatePS() : COLOR {
    return float4(Halve(g_color), Brightest(g_color, g_color.yzwx));   // (0.5, 0.25, 0.125, 1)
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_2_0 PassVS();
        PixelShader = compile ps_2_0 TruncatePS();
    }
}
