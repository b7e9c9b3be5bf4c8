// The pass states beyond render, stage and sampler states: transforms, material, lights,
// two-sided stencil, a sampler bound to a stage, the vertex format, and states this device
// has no use for (shader constant registers, clip planes), accepted and passed over.
float4x4 g_world;
float4x4 g_view;
float4x4 g_proj;
float4x4 g_texMatrix;
float4 g_lightColor = {1.0, 0.5, 0.25, 1.0};
float3 g_lightDir = {0.0, -1.0, 0.0};
float4 g_ref = {0.25, 128, 0, 0};
static const int LIGHT = 2;
texture g_tex;
sampler g_sampler = sampler_state {
    Texture = <g_tex>;
    AddressU = Mirror;
    MinFilter = Point;
};

technique T {
    pass P {
        WorldTransform[0] = <g_world>;
        ViewTransform = <g_view>;
        ProjectionTransform = <g_proj>;
        TextureTransform[1] = <g_texMatrix>;
        MaterialDiffuse = {1.0, 0.0, 0.0, 1.0};
        MaterialAmbient = <g_lightColor>;
        MaterialPower = 8;
        LightEnable[LIGHT] = true;
        LightType[LIGHT] = Point;
        LightDiffuse[LIGHT] = <g_lightColor>;
        LightDirection[LIGHT] = <g_lightDir>;
        LightRange[LIGHT] = 50;
        TwoSidedStencilMode = true;
        Ccw_StencilFunc = Always;
        Ccw_StencilPass = Incr;
        Sampler[3] = (g_sampler);
        AlphaRef = <g_ref.y>;
        Wrap2 = U | V;
        FVF = XYZ | Normal | Tex1;
        ColorWriteEnable1 = Red | Alpha;
        VertexShaderConstantF[0] = <g_lightColor>;
        ClipPlane[0] = {0.0, 1.0, 0.0, 0.0};
    }
}
