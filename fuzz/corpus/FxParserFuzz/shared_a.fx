shared float4 g_vLightColor = {0.25, 0.5, 0.75, 1};
float4 g_local = {1, 0, 0, 1};

float4 ColorPS() : COLOR { return g_vLightColor; }

technique T { pass P0 { ZEnable = false; CullMode = None; PixelShader = compile ps_2_0 ColorPS(); } }
