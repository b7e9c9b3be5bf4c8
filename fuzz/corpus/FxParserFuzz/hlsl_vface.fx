// VFACE is a float, positive on front faces and negative on back faces. The vertex shader
// mirrors the quad, so that its back is seen: green.
struct VS_OUTPUT { float4 Pos : POSITION; };
VS_OUTPUT MirrorVS(float4 pos : POSITION) { VS_OUTPUT o; o.Pos = float4(-pos.x, pos.yzw); return o; }

float4 FacePS(float face : VFACE) : COLOR {
    return float4(face > 0 ? 1.0 : 0.0, face < 0 ? 1.0 : 0.0, 0.0, 1.0);
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_3_0 MirrorVS();
        PixelShader = compile ps_3_0 FacePS();
    }
}
