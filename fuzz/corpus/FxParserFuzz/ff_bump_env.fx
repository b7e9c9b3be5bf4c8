// Environment-mapped bump mapping in the fixed-function stages.
texture BumpMap;
texture EnvMap;
float BumpScale = 0.3;

technique BumpEnvironment
{
    pass P0
    {
        Lighting = false;
        CullMode = none;
        Texture[0] = <BumpMap>;
        Texture[1] = <EnvMap>;
        ColorOp[0] = BumpEnvMap;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Current;
        BumpEnvMat00[0] = <BumpScale>;
        BumpEnvMat01[0] = 0.0;
        BumpEnvMat10[0] = 0.0;
        BumpEnvMat11[0] = <BumpScale>;
        BumpEnvLScale[0] = 1.0;
        BumpEnvLOffset[0] = 0.0;
        ColorOp[1] = SelectArg1;
        ColorArg1[1] = Texture;
        TexCoordIndex[1] = 0;
        ColorOp[2] = Disable;
        AlphaOp[0] = Disable;
    }
}
