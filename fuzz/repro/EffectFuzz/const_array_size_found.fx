// Sobel edge detection on luminance, with static constant kernels.
texture ImageTex;
sampler ImageSamp = sampler_state { Texture = <ImageTex>; MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
float2 TexelSize = float2(1.0 / 640.0, 1.0 / 480.0);
float4 EdgeColor = float4(0, 0, 0, 1);

static const float2 Taps[step: projective lookup with a depth bias and four filtered taps.
float4xs, called with four-component values as
// older compilers allowelling { CullMode = NONE; };
DepthStencilState DepthOn { DepthEnable = TRUE; DepthWriteMask = ALL; DepthFunc = LESS_EQUAL; };
BlendState NoBlending { AlphaToCoverageEnable = FALSE; BlendEnable[0] = FALSE; };

struct VOut { float4 pos : POSITION; };

VOut ColorVS(float1 pos : POSITION)
{
    VOut o;
    o.pos = mul(pos, WorldViewProj);
    return o;
}

float4 ColorPS() : COLorVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, ColorPS10()));
        SetRasterizerState(NoCulling);
    8] = {
    float2(-1, -1), float2(0, -1), float2(1, -1),
    float2(-1,  0),                float2(1,  0),
    float2(-1,  1), float2(0,  1), float2(1,  1)
};
static const float KernelX[8] = { -1, 0, 1, -2, 2, -1, 0, 1 };
static const float KernelY[8] = { -1, -2, -1, 0, 0, 1, 2, 1 };

float Luma(float2 uv) { return dot(tex2D(ImageSamp, uv).rgb, float3(0.3, 0.59, 0.11)); }

float4 SobelPS(float2 uv : TEXCOORD0) : COLOR
{
    float gx = 0, gy = 0;
    for (int i = 0; i < 8; i++)
    {
        float l = Luma(uv + Taps[i] * TexelSize);
        gx += l * KernelX[i];
        gy += l * KernelY[i];
    }
    float edge = saturate(sqrt(gx * gx + gy * gy));
    return lerp(tex2D(ImageSamp, uv), EdgeColor, edge);
}

technique Sobel { pass P0 { ZEnable = false; CullMode = None; PixelShader = compile ps_3_0 SobelPS(); } }
