// Sixteen samplers in one pass, as pixel shaders of model 2.0 and later read them. Texture k
// has a red of 16 k (of 255); the pixel is green when every sampler reads its own texture.
// The last one names its stage.
texture t0;
texture t1;
texture t2;
texture t3;
texture t4;
texture t5;
texture t6;
texture t7;
texture t8;
texture t9;
texture t10;
texture t11;
texture t12;
texture t13;
texture t14;
texture t15;
sampler2D s0 = sampler_state { Texture = <t0>; MinFilter = Point; MagFilter = Point; };
sampler2D s1 = sampler_state { Texture = <t1>; MinFilter = Point; MagFilter = Point; };
sampler2D s2 = sampler_state { Texture = <t2>; MinFilter = Point; MagFilter = Point; };
sampler2D s3 = sampler_state { Texture = <t3>; MinFilter = Point; MagFilter = Point; };
sampler2D s4 = sampler_state { Texture = <t4>; MinFilter = Point; MagFilter = Point; };
sampler2D s5 = sampler_state { Texture = <t5>; MinFilter = Point; MagFilter = Point; };
sampler2D s6 = sampler_state { Texture = <t6>; MinFilter = Point; MagFilter = Point; };
sampler2D s7 = sampler_state { Texture = <t7>; MinFilter = Point; MagFilter = Point; };
sampler2D s8 = sampler_state { Texture = <t8>; MinFilter = Point; MagFilter = Point; };
sampler2D s9 = sampler_state { Texture = <t9>; MinFilter = Point; MagFilter = Point; };
sampler2D s10 = sampler_state { Texture = <t10>; MinFilter = Point; MagFilter = Point; };
sampler2D s11 = sampler_state { Texture = <t11>; MinFilter = Point; MagFilter = Point; };
sampler2D s12 = sampler_state { Texture = <t12>; MinFilter = Point; MagFilter = Point; };
sampler2D s13 = sampler_state { Texture = <t13>; MinFilter = Point; MagFilter = Point; };
sampler2D s14 = sampler_state { Texture = <t14>; MinFilter = Point; MagFilter = Point; };
sampler2D s15 : register(s15) = sampler_state { Texture = <t15>; MinFilter = Point; MagFilter = Point; };

struct VS_OUTPUT { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
VS_OUTPUT PassVS(float4 pos : POSITION, float2 tex : TEXCOORD0) { VS_OUTPUT o; o.Pos = pos; o.Tex = tex; return o; }

float4 CheckPS(float2 tex : TEXCOORD0) : COLOR {
    float wrong = 0;
    wrong += abs(tex2D(s0, tex).r * 255 - 0);
    wrong += abs(tex2D(s1, tex).r * 255 - 16);
    wrong += abs(tex2D(s2, tex).r * 255 - 32);
    wrong += abs(tex2D(s3, tex).r * 255 - 48);
    wrong += abs(tex2D(s4, tex).r * 255 - 64);
    wrong += abs(tex2D(s5, tex).r * 255 - 80);
    wrong += abs(tex2D(s6, tex).r * 255 - 96);
    wrong += abs(tex2D(s7, tex).r * 255 - 112);
    wrong += abs(tex2D(s8, tex).r * 255 - 128);
    wrong += abs(tex2D(s9, tex).r * 255 - 144);
    wrong += abs(tex2D(s10, tex).r * 255 - 160);
    wrong += abs(tex2D(s11, tex).r * 255 - 176);
    wrong += abs(tex2D(s12, tex).r * 255 - 192);
    wrong += abs(tex2D(s13, tex).r * 255 - 208);
    wrong += abs(tex2D(s14, tex).r * 255 - 224);
    wrong += abs(tex2D(s15, tex).r * 255 - 240);
    return wrong < 1 ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
}

technique T {
    pass P {
        CullMode = None;
        ZEnable = false;
        VertexShader = compile vs_2_0 PassVS();
        PixelShader = compile ps_2_0 CheckPS();
    }
}
