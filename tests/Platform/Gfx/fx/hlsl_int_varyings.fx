// Integer values passed from the vertex to the pixel shader.
struct VS_OUTPUT {
    float4 Pos : POSITION;
    int2 Count : TEXCOORD1;
};

VS_OUTPUT CountVS(float4 pos : POSITION) {
    VS_OUTPUT o;
    o.Pos = pos;
    o.Count = int2(3, 1);
    return o;
}

float4 CountPS(int2 count : TEXCOORD1) : COLOR {
    return float4(count.x / 4.0, count.y / 4.0, 0.0, 1.0);   // (0.75, 0.25, 0, 1)
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_3_0 CountVS();
        PixelShader = compile ps_3_0 CountPS();
    }
}
