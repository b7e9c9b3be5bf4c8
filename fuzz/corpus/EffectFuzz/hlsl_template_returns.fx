// Functions whose return type is written as a template (vector<float, 4>), and, with PLAIN
// defined, the same functions with the plain type names they stand for (float4). The shader
// compiler tells a function's definition from a call by the type in front of its name; every
// technique draws the same picture in both forms. Red, green and blue are the components drawn.
float4 g_eye = {0.25, 0.5, 0.75, 1.0};

// A helper for other hardware that glslang refuses (half is no element type of its vector
// template): only the technique OtherHardware reaches it, and the others compile without it.
#ifdef PLAIN
float3 HalfCut(float3 c) { vector<half, 3> h = c; return h; }
#else
vector<half, 3> HalfCut(float3 c) { return c; }
#endif

// A helper taking a scalar, given the float4 global: it takes the first component.
#ifdef PLAIN
float3 Grey(float level) { return level; }
#else
vector<float, 3> Grey(float level) { return level; }
#endif

struct VS_OUTPUT { float4 Pos : POSITION; float4 Color : COLOR0; };

VS_OUTPUT PassVS(float4 pos : POSITION) {
    VS_OUTPUT o;
    o.Pos = pos;
    o.Color = 0;
    return o;
}

// Entry points returning a template type, bare and spread over lines.
#ifdef PLAIN
float4 PositionVS(float4 pos : POSITION) : POSITION { return pos; }
float4 EyePS() : COLOR { return g_eye; }
#else
vector<float, 4> PositionVS(float4 pos : POSITION) : POSITION { return pos; }
vector < float,
         4 >
EyePS() : COLOR { return g_eye; }
#endif

float4 TurnedPS() : COLOR { return g_eye.zyxw; }
float4 GreyPS() : COLOR { return float4(Grey(g_eye), 1.0); }
float4 HalfPS() : COLOR { return float4(HalfCut(g_eye.xyz), 1.0); }

technique TemplateEntry { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 EyePS(); } }
technique TemplateVertexEntry { pass { VertexShader = compile vs_2_0 PositionVS(); PixelShader = compile ps_2_0 TurnedPS(); } }
technique UnreachedHelper { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 TurnedPS(); } }
technique ScalarArgument { pass { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 GreyPS(); } }
technique OtherHardware { pass { VertexShader = compile vs_3_0 PassVS(); PixelShader = compile ps_3_0 HalfPS(); } }
