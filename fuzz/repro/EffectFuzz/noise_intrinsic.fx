float4 P(float2 t : TEXCOORD0) : COLOR { return noise(t); }
technique T { pass { PixelShader = compile ps_2_0 P(); } }
