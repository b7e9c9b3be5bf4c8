// Tone mapping of a high-range scene with an exposure and a white point.
texture HDRScene : RENDERCOLORTARGET;
sampler HDRSampler = sampler_state { texture = <HDRScene>; magfilter = point; minfilter = point; };

float Exposure <string UIName = "Exposure"; float UIMin = 0.0; float UIMax = 8.0; float UIStep = 0.1;> = 1.5;
float WhitePoint = 4.0;
half Gamma = 2.2;

half4 TonemapPS(float2 tex : TEXCOORD0) : COLOR
{
    half3 hdr = tex2D(HDRSampler, tex).rgb * Exposure;
    half3 mapped = hdr * (1 + hdr / (WhitePoint * WhitePoint)) / (1 + hdr);
    return half4(pow(mapped, 1 / Gamma), 1);
}

technique Tonemap
{
    pass p0
    {
        zenable = false;
        cullmode = none;
        alphablendenable = false;
        pixelshader = compile ps_2_0 TonemapPS();
    }
}
