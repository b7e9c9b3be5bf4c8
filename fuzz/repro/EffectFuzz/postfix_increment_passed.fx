float f(float x) { return x; }
float4 P() : COLOR { return f(1++); }
technique T { pass { PixelShader = compile ps_2_0 P(); } }
