float4 g_color;

technique T
{
    pass P0
    {
        PixelShader = compile ps_2_0 NowhereToBeFound();
    }
}
