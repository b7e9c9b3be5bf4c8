// Four-component values given to smaller variables inside the entry points themselves, as
// Direct3D 9's compiler takes them (with a warning): the variable keeps the leading components.
// Initialisers, assignments, compound assignments, structure members, a texture read and a
// vertex output, to three, two and one components.
float4x4 g_m;   // element [r][c] is (4r + c) / 16
texture g_ramp;
sampler RampSampler = sampler_state { Texture = <g_ramp>; MinFilter = Point; MagFilter = Point; };

struct VS_OUTPUT { float4 Pos : POSITION; float3 Row1 : TEXCOORD0; };
struct Pair { float3 n; float2 t; };

VS_OUTPUT TruncVS(float4 pos : POSITION) {
    VS_OUTPUT o;
    o.Pos = pos;
    o.Row1 = g_m[1];   // (4, 5, 6) / 16
    return o;
}

float4 TruncPS(VS_OUTPUT i) : COLOR {
    float3 row = g_m[2];                                  // (8, 9, 10) / 16
    float2 pair;
    pair = g_m[3];                                        // (12, 13) / 16
    float3 acc = 0;
    acc += g_m[1];                                        // (4, 5, 6) / 16
    float one = g_m[1];                                   // 4 / 16
    Pair s;
    s.n = g_m[0];                                         // (0, 1, 2) / 16
    s.t = g_m[3];                                         // (12, 13) / 16
    float3 green = tex2D(RampSampler, float2(0.375, 0.5));   // (0, 1, 0)
    return float4(row.z - pair.x * 0.5 + green.r,         // 4 / 16
                  acc.y + one + s.n.z,                    // 11 / 16
                  pair.y - s.t.x + i.Row1.z * green.g,    // 7 / 16
                  1.0);
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_2_0 TruncVS();
        PixelShader = compile ps_2_0 TruncPS();
    }
}
