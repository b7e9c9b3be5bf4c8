shared float4 g_vLightColor = {0, 0, 0, 0};
float4 g_local = {0, 0, 1, 1};

float4 ColorPS() : COLOR { return g_vLightColor * 0.5; }

technique T { pass P0 { ZEnable = false; CullMode = None; PixelShader = compile ps_2_0 ColorPS(); } }
