// Skinning with indices packed as a D3DCOLOR (D3DCOLORtoUBYTE4), the bone count a uniform
// parameter with a default, a structure-typed global, and intrinsics and loop attributes
// of the time.
float4x4 WorldViewProj;
float4x3 Palette[26] : WORLDMATRIXARRAY;
float4 LightDir = {0, 0, -1, 0};
float Time = 1;

struct Light { float3 dir; float4 color; };
Light Lights[2];

struct VOut { float4 pos : POSITION; float4 col : COLOR0; float3 n : TEXCOORD0; };

VOut SkinVS(float4 pos : POSITION, float3 n : NORMAL, float4 w : BLENDWEIGHT, float4 idx : BLENDINDICES,
            uniform int bones = 2)
{
    VOut o;
    int4 i = D3DCOLORtoUBYTE4(idx);
    float3 p = 0;
    float last = 1;
    [unroll] for (int b = 0; b < bones; b++) { p += mul(pos, Palette[i[b]]) * w[b]; last -= w[b]; }
    p += mul(pos, Palette[i[bones]]) * last;
    o.pos = mul(float4(p, 1), WorldViewProj);
    float s, c;
    sincos(Time, s, c);
    float4 l = lit(dot(n, LightDir.xyz), 0.5, 16);
    o.col = l.y * float4(s, c, 1, 1) + Lights[0].color * saturate(dot(n, Lights[1].dir));
    o.n = normalize(mul(n, (float3x3)transpose(WorldViewProj)));
    return o;
}

float4 ShadePS(VOut i) : COLOR
{
    clip(i.col.a - 0.01);
    float d = determinant((float3x3)WorldViewProj);
    float3 r = refract(i.n, float3(0, 0, 1), 0.9) + faceforward(i.n, i.n, float3(0, 0, 1));
    float f = smoothstep(0, 1, frac(i.n.x)) + fmod(i.n.y, 0.5) + sign(i.n.z) + round(i.n.x) + trunc(i.n.y) +
              log10(2) + exp2(1) + log2(2);
    [branch] if (any(isnan(i.n))) discard;
    [flatten] if (all(i.n > -10)) f += ddx(i.n.x) + ddy(i.n.y) + fwidth(i.n.z);
    [loop] for (int k = 0; k < 3; k++) f += 0.01;
    return i.col * saturate(f + d * 0 + length(r) * 0);
}

technique TwoBones { pass P { CullMode = None; VertexShader = compile vs_2_0 SkinVS(); PixelShader = compile ps_2_a ShadePS(); } }
technique OneBone { pass P { CullMode = None; VertexShader = compile vs_3_0 SkinVS(1); PixelShader = compile ps_3_0 ShadePS(); } }
