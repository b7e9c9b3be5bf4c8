float4x4 M;
float4 P(float4 c : COLOR0) : COLOR { return (float4)isfinite(M); }
technique T { pass { PixelShader = compile ps_3_0 P(); } }
