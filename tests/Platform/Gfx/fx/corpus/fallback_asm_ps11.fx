// An HLSL technique with an assembly fallback for old cards. Assembly shaders are not
// supported here: the HLSL technique must be chosen.
float4x4 WorldViewProj;
float4 Tint = {0.8, 0.4, 0.2, 1};

float4 TintVS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProj); }
float4 TintPS() : COLOR { return Tint; }

technique Hlsl
{
    pass P0
    {
        VertexShader = compile vs_2_0 TintVS();
        PixelShader = compile ps_2_0 TintPS();
        CullMode = None;
    }
}

technique Assembly
{
    pass P0
    {
        VertexShader = asm
        {
            vs_1_1
            dcl_position v0
            m4x4 oPos, v0, c0
        };
        PixelShader = asm
        {
            ps_1_1
            mov r0, c0
        };
        VertexShaderConstant4[0] = <WorldViewProj>;
        PixelShaderConstant1[0] = <Tint>;
        CullMode = None;
    }
}
