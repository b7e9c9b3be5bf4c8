// A pixel shader declaring a three-component POSITION input, which Direct3D 9 pixel shaders
// cannot read and compilers of the time passed over: it must not stop the pass from linking.
struct VS_OUTPUT { float4 Pos : POSITION; float3 Color : TEXCOORD0; };
VS_OUTPUT PassVS(float4 pos : POSITION) { VS_OUTPUT o; o.Pos = pos; o.Color = float3(0.25, 0.5, 0.75); return o; }

float4 ColorPS(float3 pos : POSITION, float3 color : TEXCOORD0) : COLOR { return float4(color, 1.0); }

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_2_0 PassVS();
        PixelShader = compile ps_2_0 ColorPS();
    }
}
