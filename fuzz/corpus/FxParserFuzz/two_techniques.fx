// The first technique's pixel shader reads an input this target cannot pass between stages,
// so it does not compile; the second technique draws.
float4 g_color = {0, 1, 0, 1};

float4 BrokenPS(float4 weights : BLENDINDICES7) : COLOR
{
    return weights * g_color;
}

float4 PlainPS() : COLOR
{
    return g_color;
}

technique Broken
{
    pass P0 { PixelShader = compile ps_2_0 BrokenPS(); }
}

technique Plain
{
    pass P0
    {
        ZEnable = false;
        PixelShader = compile ps_2_0 PlainPS();
    }
}
