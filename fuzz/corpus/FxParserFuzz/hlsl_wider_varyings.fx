// Stages linked by semantic, as Direct3D 9 links them: the pixel shader reads the leading
// components of outputs the vertex shader writes wider (TEXCOORD0, COLOR0), a padded one it
// writes narrower (TEXCOORD1, w 1) and (0, 0, 0, 1) for one it does not write (TEXCOORD2).
struct VS_OUTPUT {
    float4 Pos : POSITION;
    float3 Tex0 : TEXCOORD0;
    float4 Color : COLOR0;
    float2 Tex1 : TEXCOORD1;
};

VS_OUTPUT WideVS(float4 pos : POSITION) {
    VS_OUTPUT o;
    o.Pos = pos;
    o.Tex0 = float3(0.25, 0.5, 0.75);
    o.Color = float4(0.1, 0.2, 1.0, 0.3);
    o.Tex1 = float2(0.6, 0.7);
    return o;
}

struct PS_INPUT {
    float2 Tex0 : TEXCOORD0;
    float3 Color : COLOR0;
    float4 Tex1 : TEXCOORD1;
    float4 Tex2 : TEXCOORD2;
};

float4 NarrowPS(PS_INPUT i) : COLOR {
    return float4(i.Tex0, i.Color.z * i.Tex1.w * i.Tex2.w * 0.5 + i.Tex1.z + i.Tex2.x, 1.0);   // (0.25, 0.5, 0.5)
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_2_0 WideVS();
        PixelShader = compile ps_2_0 NarrowPS();
    }
}
