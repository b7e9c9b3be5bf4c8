/*
   A glow post-process as editors of the time wrote it: scripting annotations whose strings
   continue over several lines, render targets declared through a macro of an include file,
   lower-case state names, and a screen size passed to the shaders as a uniform argument.
*/
#include "quad_helpers.fxh"

float Script : STANDARDSGLOBAL <
    string UIWidget = "none";
    string ScriptClass = "scene";
    string ScriptOrder = "postprocess";
    string ScriptOutput = "color";
    string Script = "Technique=Glow;";
> = 0.8;

float4 ClearColor < string UIWidget = "color"; string UIName = "Background"; > = {0, 0, 0, 0};
float ClearDepth < string UIWidget = "None"; > = 1.0;
float2 QuadScreenSize : VIEWPORTPIXELSIZE < string UIWidget = "None"; > = {64, 64};
float Glowness < string UIWidget = "slider"; float UIMin = 0.0; float UIMax = 2.0; float UIStep = 0.1; > = 1.5;

DECLARE_QUAD_TEX(SceneMap, SceneSampler, "X8R8G8B8")
DECLARE_QUAD_TEX(GlowMap, GlowSampler, "X8R8G8B8")

QUAD_REAL4 GlowPS(QuadVertexOutput IN, uniform QUAD_REAL2 ScreenSize) : COLOR
{
    QUAD_REAL2 step = 1.0 / ScreenSize;
    QUAD_REAL4 sum = tex2D(SceneSampler, IN.UV) * 0.4;
    sum += tex2D(SceneSampler, IN.UV + float2(step.x, 0)) * 0.15;
    sum += tex2D(SceneSampler, IN.UV - float2(step.x, 0)) * 0.15;
    sum += tex2D(SceneSampler, IN.UV + float2(0, step.y)) * 0.15;
    sum += tex2D(SceneSampler, IN.UV - float2(0, step.y)) * 0.15;
    return sum;
}

QUAD_REAL4 CombinePS(QuadVertexOutput IN) : COLOR
{
    return tex2D(SceneSampler, IN.UV) + tex2D(GlowSampler, IN.UV) * Glowness;
}

technique Glow <
    string Script =
        "RenderColorTarget0=SceneMap;"
        "ClearSetColor=ClearColor;"
        "ClearSetDepth=ClearDepth;"
        "Clear=Color;"
        "Clear=Depth;"
        "ScriptExternal=color;"
        "Pass=Blur;"
        "Pass=Combine;";
> {
    pass Blur <
        string Script = "RenderColorTarget0=GlowMap;"
                        "Draw=Buffer;";
    > {
        cullmode = none;
        zenable = false;
        zwriteenable = false;
        alphablendenable = false;
        VertexShader = compile vs_2_0 ScreenQuadVS();
        PixelShader = compile ps_2_0 GlowPS(QuadScreenSize);
    }
    pass Combine <
        string Script = "RenderColorTarget0=;"
                        "Draw=Buffer;";
    > {
        cullmode = none;
        zenable = false;
        VertexShader = compile vs_2_0 ScreenQuadVS();
        PixelShader = compile ps_2_0 CombinePS();
    }
}
