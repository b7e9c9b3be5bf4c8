// Colour grading through a matrix, read by matrix swizzles as well as mul.
float4x4 ColorMatrix = {
    1.1, 0.0, 0.0, 0.0,
    0.0, 1.0, 0.0, 0.0,
    0.0, 0.1, 0.9, 0.0,
    0.02, 0.0, 0.03, 1.0
};
texture Frame;
sampler FrameSampler = sampler_state { Texture = <Frame>; };

float4 GradePS(float2 uv : TEXCOORD0) : COLOR
{
    float4 c = tex2D(FrameSampler, uv);
    float3 graded = mul(float4(c.rgb, 1), ColorMatrix).rgb;
    float3 offset = ColorMatrix._m30_m31_m32;
    float3 diagonal = ColorMatrix._11_22_33;
    return float4(graded + offset * 0.0 + (diagonal - diagonal), c.a);
}

technique Grade { pass P0 { ZEnable = false; CullMode = None; PixelShader = compile ps_2_0 GradePS(); } }
