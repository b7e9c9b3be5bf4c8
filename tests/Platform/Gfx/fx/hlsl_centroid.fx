// A pixel shader input with a _centroid semantic meets the vertex output of the plain one.
struct VS_OUTPUT {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
};

VS_OUTPUT PassVS(float4 pos : POSITION) {
    VS_OUTPUT o;
    o.Pos = pos;
    o.Tex = float2(0.5, 0.25);
    return o;
}

float4 CentroidPS(float2 tex : TEXCOORD0_centroid) : COLOR {
    return float4(tex, 0.0, 1.0);
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_3_0 PassVS();
        PixelShader = compile ps_3_0 CentroidPS();
    }
}
