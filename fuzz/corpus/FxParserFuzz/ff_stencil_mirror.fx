// Mirror: the first pass marks the mirror's pixels in the stencil buffer without drawing,
// the second draws where the mark is.
technique StencilMirror
{
    pass Mark
    {
        StencilEnable = true;
        StencilFunc = Always;
        StencilRef = 1;
        StencilMask = 0xffffffff;
        StencilWriteMask = 0xffffffff;
        StencilPass = Replace;
        StencilFail = Keep;
        StencilZFail = Keep;
        ZWriteEnable = false;
        ColorWriteEnable = 0;
        CullMode = None;
        Lighting = false;
    }
    pass Reflect
    {
        StencilFunc = Equal;
        StencilPass = Keep;
        ColorWriteEnable = Red | Green | Blue | Alpha;
        ZWriteEnable = true;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Diffuse;
    }
}
