// Shadow volumes with two-sided stencil: one pass counts, the next darkens where the count
// is not zero, the last draws the volume outline faintly so that it can be seen.
float4x4 ViewProj;
float3 LightPos = {0, 10, 0};
float ExtrudeLength = 100;
float4 ShadowTint = {0, 0, 0, 0.5};

float4 ExtrudeVS(float4 pos : POSITION, float3 normal : NORMAL) : POSITION
{
    float3 toLight = LightPos - pos.xyz;
    float facing = dot(normal, toLight);
    float4 p = pos;
    if (facing < 0) p.xyz -= normalize(toLight) * ExtrudeLength;
    return mul(p, ViewProj);
}

float4 TintPS() : COLOR { return ShadowTint; }

technique TwoSidedVolume
{
    pass Count
    {
        VertexShader = compile vs_2_0 ExtrudeVS();
        PixelShader = compile ps_2_0 TintPS();
        CullMode = None;
        ZWriteEnable = false;
        ColorWriteEnable = 0;
        StencilEnable = true;
        TwoSidedStencilMode = true;
        StencilFunc = Always;
        StencilZFail = Keep;
        StencilPass = Incr;
        Ccw_StencilFunc = Always;
        Ccw_StencilZFail = Keep;
        Ccw_StencilPass = Decr;
        StencilRef = 1;
    }
    pass Darken
    {
        VertexShader = compile vs_2_0 ExtrudeVS();
        PixelShader = compile ps_2_0 TintPS();
        ColorWriteEnable = Red | Green | Blue | Alpha;
        TwoSidedStencilMode = false;
        StencilFunc = NotEqual;
        StencilRef = 0;
        StencilPass = Keep;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
    pass Outline
    {
        StencilEnable = false;
        FillMode = Wireframe;
        VertexShader = compile vs_2_0 ExtrudeVS();
        PixelShader = compile ps_2_0 TintPS();
    }
}
