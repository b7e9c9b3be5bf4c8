float4 g_color;

technique T
{
    pass P0
    {
        ZEnable = false
        CullMode = None;
    }
}
