static const float2 Taps[1: x] = { float2(1, 1) };
float4 P() : COLOR { return Taps[0].xyxy; }
technique T { pass { PixelShader = compile ps_3_0 P(); } }
