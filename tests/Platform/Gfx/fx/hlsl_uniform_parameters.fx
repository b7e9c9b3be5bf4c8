// Four-component values handed to the `uniform` float3 and float2 parameters of a helper
// function. On a function that is not the entry point `uniform` asks nothing of the caller, and
// Direct3D 9's compiler cuts the value to its leading components (with a warning), as for any
// other parameter. The first techniques feed both parameters from a global, a local or an
// expression, in the vertex or the pixel shader, and draw one of them: red, green and blue are
// its components, blue 0 for the float2.
float4 g_eye = {0.25, 0.5, 0.75, 1.0};

void Light(uniform float3 eye, uniform float2 sun, bool wide, out float4 c) {
    c = wide ? float4(eye, 1.0) : float4(sun, 0.0, 1.0);
}

// The same shape declared first and defined after its callers.
float4 Tint(uniform float3 eye);

float4 Shade(int from, bool wide) {
    float4 local = g_eye.zxyw;                              // (0.75, 0.25, 0.5, 1)
    float4 c;
    if (from == 0) Light(g_eye, g_eye, wide, c);
    else if (from == 1) Light(local, local, wide, c);
    else Light(g_eye.wzyx * 0.5, g_eye.wzyx * 0.5, wide, c);   // (0.5, 0.375, 0.25, 0.125)
    return c;
}

struct VS_OUTPUT { float4 Pos : POSITION; float4 Color : COLOR0; };

VS_OUTPUT ShadeVS(float4 pos : POSITION, uniform int from, uniform bool wide) {
    VS_OUTPUT o;
    o.Pos = pos;
    o.Color = Shade(from, wide);
    return o;
}

float4 ColorPS(float4 color : COLOR0) : COLOR { return color; }

VS_OUTPUT PassVS(float4 pos : POSITION) {
    VS_OUTPUT o;
    o.Pos = pos;
    o.Color = 0;
    return o;
}

float4 ShadePS(uniform int from, uniform bool wide) : COLOR { return Shade(from, wide); }

// An entry point's own uniform parameter, given the float4 global in the compile statement,
// beside a helper's fed from an expression: (0.25, 0.5, 0.75) * (1, 1.5, 2).
float4 EyePS(uniform float3 eye) : COLOR { return Tint(eye) * Tint(g_eye.yzwx * 2); }

float4 Tint(uniform float3 eye) { return float4(eye, 1.0); }

// Helpers whose return type is a template, or carries modifiers before it, fed the float4
// global or an expression of it, (0.5, 0.375, 0.25, 0.125); each drawn by a pixel shader of its own.
vector<float, 3> Cut(uniform float3 c) { return c; }
vector<float,2> CutTwo(uniform float2 c) { return c; }
matrix<float, 3, 3> Rows(uniform float3 c) { return float3x3(c, c.zxy, c.yzx); }
static vector<float,3> StaticCut(uniform float3 c) { return c; }
static float3 StaticPlain(uniform float3 c) { return c; }
static inline const vector<float, 3> ModifiedCut(uniform float3 c) { return c; }
vector /* of three */ < float,
                        3 >
SplitCut(uniform float3 c) { return c; }
vector<float, 3> LateCut(uniform float3 c);

float4 CutPS() : COLOR { return float4(Cut(g_eye), 1.0); }
float4 CutTwoPS() : COLOR { return float4(CutTwo(g_eye.wzyx * 0.5), 0.0, 1.0); }
float4 RowsPS() : COLOR { return float4(Rows(g_eye)[1], 1.0); }
float4 StaticCutPS() : COLOR { return float4(StaticCut(g_eye.wzyx * 0.5), 1.0); }
float4 StaticPlainPS() : COLOR { return float4(StaticPlain(g_eye), 1.0); }
float4 ModifiedCutPS() : COLOR { return float4(ModifiedCut(g_eye), 1.0); }
float4 SplitCutPS() : COLOR { return float4(SplitCut(g_eye.wzyx * 0.5), 1.0); }
float4 LateCutPS() : COLOR { return float4(LateCut(g_eye), 1.0); }

vector<float, 3> LateCut(uniform float3 c) { return c.zyx; }

technique VertexGlobal3 { pass { VertexShader = compile vs_2_0 ShadeVS(0, true); PixelShader = compile ps_2_0 ColorPS(); } }
technique VertexGlobal2 { pass { VertexShader = compile vs_2_0 ShadeVS(0, false); PixelShader = compile ps_2_0 ColorPS(); } }
technique VertexLocal3 { pass { VertexShader = compile vs_2_0 ShadeVS(1, true); PixelShader = compile ps_2_0 ColorPS(); } }
technique VertexLocal2 { pass { VertexShader = compile vs_2_0 ShadeVS(1, false); PixelShader = compile ps_2_0 ColorPS(); } }
technique VertexExpression3 { pass { VertexShader = compile vs_2_0 ShadeVS(2, true); PixelShader = compile ps_2_0 ColorPS(); } }
technique VertexExpression2 { pass { VertexShader = compile vs_2_0 ShadeVS(2, false); PixelShader = compile ps_2_0 ColorPS(); } }
technique PixelGlobal3 { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 ShadePS(0, true); } }
technique PixelGlobal2 { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 ShadePS(0, false); } }
technique PixelLocal3 { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 ShadePS(1, true); } }
technique PixelLocal2 { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 ShadePS(1, false); } }
technique PixelExpression3 { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 ShadePS(2, true); } }
technique PixelExpression2 { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 ShadePS(2, false); } }
technique EntryArgument { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 EyePS(g_eye); } }
technique TemplateVector3 { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 CutPS(); } }
technique TemplateVector2 { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 CutTwoPS(); } }
technique TemplateMatrix { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 RowsPS(); } }
technique StaticTemplate { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 StaticCutPS(); } }
technique StaticPlain { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 StaticPlainPS(); } }
technique ModifiedTemplate { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 ModifiedCutPS(); } }
technique SplitTemplate { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 SplitCutPS(); } }
technique DeclaredTemplate { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 LateCutPS(); } }
