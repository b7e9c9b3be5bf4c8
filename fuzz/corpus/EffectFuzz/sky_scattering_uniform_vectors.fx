// Sky dome with daylight scattering in the sample style of the time: the helpers take their
// directions and ranges as `uniform float3` / `uniform float2` parameters, and the callers hand
// them the four-component globals the application sets (positions and directions with a w), a
// local float4 or an expression; the compiler keeps the leading components.
float4x4 matWorldViewProj : WORLDVIEWPROJECTION;
float4x4 matWorld : WORLD;
float4 vEyePosition : CAMERAPOSITION = {0.0f, 1.0f, 0.0f, 1.0f};
float4 vSunDirection = {0.0f, 0.6f, 0.8f, 0.0f};
float4 vSunColor = {1.0f, 0.9f, 0.7f, 1.0f};
float4 vBetaRayleigh = {0.35f, 0.55f, 0.95f, 0.0f};
float4 vBetaMie = {0.2f, 0.2f, 0.2f, 0.0f};
float4 vFogParams = {1.0f, 400.0f, 0.0f, 0.0f};   // start, end
float fTime = 0.0f;
float4 vCloudScroll = {0.01f, 0.004f, 0.0f, 0.0f};

texture tCloudMap;
sampler CloudSampler = sampler_state
{
    Texture = <tCloudMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Wrap;
    AddressV = Wrap;
};

struct VS_INPUT
{
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 Pos : POSITION;
    float4 Inscatter : COLOR0;
    float4 Extinction : COLOR1;
    float2 Tex : TEXCOORD0;
    float3 ViewDir : TEXCOORD1;
};

// Light scattered towards the eye and the part of the sky behind that comes through.
void atmosphere(uniform float3 eye, uniform float3 sun, float3 worldPos,
                out float4 inscatter, out float4 extinction)
{
    float3 viewDir = worldPos - eye;
    float dist = length(viewDir);
    viewDir /= max(dist, 0.001f);
    float cosTheta = dot(viewDir, sun);
    float3 beta = vBetaRayleigh.xyz + vBetaMie.xyz;
    float3 ext = exp(-beta * dist * 0.001f);
    float rayleigh = 0.75f * (1.0f + cosTheta * cosTheta);
    float mie = pow(saturate(cosTheta), 8.0f);
    inscatter = float4((vBetaRayleigh.xyz * rayleigh + vBetaMie.xyz * mie) / beta * (1.0f - ext), 1.0f);
    extinction = float4(ext, 1.0f);
}

float fogFactor(uniform float2 range, float dist)
{
    return saturate((range.y - dist) / (range.y - range.x));
}

float4 cloudLayer(uniform sampler2D clouds, float2 uv, uniform float2 scroll)
{
    return tex2D(clouds, uv + scroll);
}

VS_OUTPUT SkyVS(VS_INPUT In, uniform bool bFog)
{
    VS_OUTPUT Out;
    Out.Pos = mul(In.Pos, matWorldViewProj);
    float3 worldPos = mul(In.Pos, matWorld).xyz;
    atmosphere(vEyePosition, vSunDirection, worldPos, Out.Inscatter, Out.Extinction);
    if (bFog)
        Out.Extinction *= fogFactor(vFogParams, length(worldPos - vEyePosition.xyz));
    Out.Tex = In.Tex;
    Out.ViewDir = worldPos - vEyePosition.xyz;
    return Out;
}

float4 SkyPS(VS_OUTPUT In) : COLOR
{
    float4 sun = vSunColor * In.Inscatter;
    float4 clouds = cloudLayer(CloudSampler, In.Tex, vCloudScroll * fTime);
    float4 view = float4(normalize(In.ViewDir), 0.0f);
    float4 unused;
    float4 behind;
    atmosphere(view * 0.0f, vSunDirection * 0.5f + view * 0.5f, view.xyz, unused, behind);
    return float4(sun.rgb + clouds.rgb * In.Extinction.rgb * behind.rgb + 0.1f, 1.0f);
}

technique SkyFog
{
    pass P0
    {
        ZWriteEnable = false;
        CullMode = None;
        VertexShader = compile vs_2_0 SkyVS(true);
        PixelShader = compile ps_2_0 SkyPS();
    }
}

technique Sky
{
    pass P0
    {
        ZWriteEnable = false;
        CullMode = None;
        VertexShader = compile vs_2_0 SkyVS(false);
        PixelShader = compile ps_2_0 SkyPS();
    }
}
