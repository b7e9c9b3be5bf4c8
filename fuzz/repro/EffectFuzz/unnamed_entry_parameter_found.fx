float4x4 M;
float4 P(float4) : COLOR { return (float5)isfinite(M); }
technique T { pass { PixelShader = compile ps_3_0 P(); } }
