// Fog density from a volume texture.
float4x4 WorldViewProj;
float4x4 World;
float3 VolumeScale = {0.05, 0.1, 0.05};
float4 FogColor = {0.6, 0.65, 0.7, 1};
texture3D FogVolume;
sampler3D FogSampler = sampler_state { Texture = <FogVolume>; MinFilter = Linear; MagFilter = Linear; AddressU = Wrap; AddressV = Wrap; AddressW = Wrap; };

struct FogOut { float4 pos : POSITION; float3 volumeUV : TEXCOORD0; };

FogOut VolumeVS(float4 pos : POSITION)
{
    FogOut o;
    o.pos = mul(pos, WorldViewProj);
    o.volumeUV = mul(pos, World).xyz * VolumeScale;
    return o;
}

float4 VolumePS(FogOut i) : COLOR
{
    float density = tex3D(FogSampler, i.volumeUV).r;
    return float4(FogColor.rgb, density * 0.8 + 0.2);
}

technique VolumeFog
{
    pass P0
    {
        VertexShader = compile vs_2_0 VolumeVS();
        PixelShader = compile ps_2_0 VolumePS();
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        CullMode = None;
    }
}
