// A colour parameter read by two passes; the caller changes it between draws.
float4 g_color = {1, 0, 0, 1};

float4 ColorPS() : COLOR { return g_color; }

technique T
{
    pass First { ZEnable = false; CullMode = None; PixelShader = compile ps_2_0 ColorPS(); }
    pass Second { ZEnable = false; CullMode = None; AlphaBlendEnable = false; PixelShader = compile ps_2_0 ColorPS(); }
}
