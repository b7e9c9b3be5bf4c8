// Pass states read from parameters, single components picked by swizzles.
float4 AlphaSettings = {0.5, 128, 1, 0};   // x: blend strength, y: reference, z: test on
bool EnableBlend = true;
int CullSetting = 1;                      // D3DCULL_NONE
float4 BlendColor = {1, 1, 1, 0.5};
texture Decal;

technique ParameterStates
{
    pass P0
    {
        AlphaTestEnable = <AlphaSettings.z>;
        AlphaRef = <AlphaSettings.y>;
        AlphaFunc = GreaterEqual;
        AlphaBlendEnable = <EnableBlend>;
        SrcBlend = BlendFactor;
        DestBlend = InvBlendFactor;
        BlendFactor = <BlendColor>;
        CullMode = <CullSetting>;
        Lighting = false;
        Texture[0] = <Decal>;
        ColorOp[0] = SelectArg2;
        ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Diffuse;
    }
}
