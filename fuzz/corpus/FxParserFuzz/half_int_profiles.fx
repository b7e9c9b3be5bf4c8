// Half-precision types and ints mixed with floats, compiled for every profile of the time:
// vs_1_1 with ps_1_1 and ps_1_4, the 2.a and 2.b profiles, and the software ones.
half4 Tint = {1, 0.5, 0.25, 1};
int Steps = 3;
float4x4 WorldViewProj;

struct VOut { float4 pos : POSITION; half2 uv : TEXCOORD0; half4 col : COLOR0; };

VOut TintVS(float4 pos : POSITION, half2 uv : TEXCOORD0)
{
    VOut o;
    o.pos = mul(pos, WorldViewProj);
    o.uv = uv;
    o.col = Tint * Steps / 3;
    return o;
}

half4 BandsPS(VOut i) : COLOR
{
    int band = i.uv.x * 4;
    half level = band / 2;
    float steps = Steps;
    int half_steps = steps * 0.5;
    return i.col * (level + half_steps + 1) / (band + 2);
}

half4 PlainPS(VOut i) : COLOR { return i.col; }

technique Profile2a { pass P { CullMode = None; VertexShader = compile vs_2_a TintVS(); PixelShader = compile ps_2_a BandsPS(); } }
technique Profile2b { pass P { CullMode = None; VertexShader = compile vs_2_0 TintVS(); PixelShader = compile ps_2_b BandsPS(); } }
technique Profile14 { pass P { CullMode = None; VertexShader = compile vs_1_1 TintVS(); PixelShader = compile ps_1_4 PlainPS(); } }
technique Profile11 { pass P { CullMode = None; VertexShader = compile vs_1_1 TintVS(); PixelShader = compile ps_1_1 PlainPS(); } }
technique Software { pass P { CullMode = None; VertexShader = compile vs_2_sw TintVS(); PixelShader = compile ps_2_sw PlainPS(); } }
