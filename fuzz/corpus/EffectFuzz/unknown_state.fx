technique T
{
    pass P0
    {
        ZEnable = false;
        WobbleFactor = 3;
    }
}
