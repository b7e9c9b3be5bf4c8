// Three techniques from best to plainest: shader model 3, shader model 2, fixed function.
float4x4 g_WorldViewProj : WORLDVIEWPROJECTION;
float4x4 g_World : WORLD;
float4x4 g_View : VIEW;
float4x4 g_Projection : PROJECTION;
float3 g_LightDir = {0.0, -0.7, 0.7};
float4 g_Color = {0.6, 0.8, 0.3, 1.0};
texture g_Texture;
sampler2D g_Sampler = sampler_state { Texture = <g_Texture>; MinFilter = Anisotropic; MagFilter = Linear; MipFilter = Linear; MaxAnisotropy = 4; };

struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float3 n : TEXCOORD1; };

VS_OUT MainVS(float4 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0)
{
    VS_OUT o;
    o.pos = mul(pos, g_WorldViewProj);
    o.uv = uv;
    o.n = mul(n, (float3x3)g_World);
    return o;
}

float4 Sm3PS(VS_OUT i) : COLOR
{
    float3 n = normalize(i.n);
    float d = saturate(dot(n, -g_LightDir));
    float4 t = tex2Dlod(g_Sampler, float4(i.uv, 0, 0));
    [branch] if (d <= 0.0) return t * 0.1;
    return t * g_Color * d;
}

float4 Sm2PS(VS_OUT i) : COLOR
{
    return tex2D(g_Sampler, i.uv) * g_Color * saturate(dot(normalize(i.n), -g_LightDir));
}

technique SM3 < string Description = "Shader model 3"; >
{
    pass P0 { VertexShader = compile vs_3_0 MainVS(); PixelShader = compile ps_3_0 Sm3PS(); CullMode = None; }
}

technique SM2 < string Description = "Shader model 2"; >
{
    pass P0 { VertexShader = compile vs_2_0 MainVS(); PixelShader = compile ps_2_0 Sm2PS(); CullMode = None; }
}

technique FixedFunction < string Description = "No shaders"; >
{
    pass P0
    {
        VertexShader = null;
        PixelShader = null;
        WorldTransform[0] = <g_World>;
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Lighting = true;
        LightEnable[0] = true;
        LightType[0] = Directional;
        LightDirection[0] = <g_LightDir>;
        LightDiffuse[0] = {1, 1, 1, 1};
        MaterialDiffuse = <g_Color>;
        Texture[0] = <g_Texture>;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        CullMode = None;
    }
}
