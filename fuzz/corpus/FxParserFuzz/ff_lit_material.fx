// Fixed-function lighting: one directional light and a material, all from parameters.
float4x4 matWorld : World;
float4x4 matView : View;
float4x4 matProj : Projection;

float3 lightDir <
    string UIName = "Light Direction";
    string Object = "DirectionalLight";
> = {0.577, -0.577, 0.577};

float4 lightDiffuse : Diffuse = {1.0, 1.0, 0.9, 1.0};
float4 lightAmbient = {0.15, 0.15, 0.2, 1.0};
float4 materialDiffuse <string UIWidget = "Color";> = {0.8, 0.6, 0.4, 1.0};
float materialPower = 16.0;

technique LitMaterial {
    pass p0 {
        WorldTransform[0] = <matWorld>;
        ViewTransform = <matView>;
        ProjectionTransform = <matProj>;

        Lighting = true;
        SpecularEnable = true;
        NormalizeNormals = true;
        Ambient = {0.1, 0.1, 0.1, 1.0};
        DiffuseMaterialSource = Material;
        AmbientMaterialSource = Material;

        LightEnable[0] = true;
        LightType[0] = Directional;
        LightDirection[0] = <lightDir>;
        LightDiffuse[0] = <lightDiffuse>;
        LightAmbient[0] = <lightAmbient>;
        LightSpecular[0] = {1.0, 1.0, 1.0, 1.0};

        MaterialDiffuse = <materialDiffuse>;
        MaterialAmbient = <materialDiffuse>;
        MaterialSpecular = {0.5, 0.5, 0.5, 1.0};
        MaterialEmissive = {0.0, 0.0, 0.0, 0.0};
        MaterialPower = <materialPower>;

        CullMode = None;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Diffuse;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Diffuse;
    }
}
