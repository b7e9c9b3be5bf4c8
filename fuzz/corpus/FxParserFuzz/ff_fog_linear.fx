// Linear table fog over unlit, vertex-coloured geometry.
float4 FogColour = {0.5, 0.6, 0.7, 1.0};
float FogNear = 1.0;
float FogFar = 100.0;

technique Fogged
{
    pass P0
    {
        Lighting = false;
        CullMode = none;
        FogEnable = true;
        FogTableMode = Linear;
        FogVertexMode = None;
        RangeFogEnable = false;
        FogColor = <FogColour>;
        FogStart = <FogNear>;
        FogEnd = <FogFar>;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Diffuse;
        AlphaOp[0] = Disable;
    }
}
