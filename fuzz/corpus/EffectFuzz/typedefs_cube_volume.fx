// The typedefs Direct3D 9's HLSL predefines (DWORD, FLOAT, VECTOR, MATRIX, TEXTURE) in
// parameters, pass states and shader code, with cube and volume lookups at a level of detail
// and with a bias.
DWORD ColorMask = 15;
FLOAT Density = 0.5;
MATRIX WorldViewProj;
VECTOR Fade = {1, 1, 1, 1};
TEXTURE CubeMap;
samplerCUBE CubeSampler = sampler_state { Texture = <CubeMap>; };
texture VolumeMap;
sampler3D VolumeSampler = sampler_state { Texture = <VolumeMap>; };

struct VOut { float4 pos : POSITION; float3 uvw : TEXCOORD0; };

VOut FogVS(float4 pos : POSITION)
{
    VOut o;
    MATRIX wvp = WorldViewProj;
    o.pos = mul(pos, wvp);
    o.uvw = pos.xyz;
    return o;
}

float4 FogPS(VOut i) : COLOR
{
    FLOAT d = Density;
    VECTOR sky = texCUBElod(CubeSampler, float4(i.uvw, 0)) + texCUBEbias(CubeSampler, float4(i.uvw, 1));
    DWORD steps = 2;
    return (sky + tex3D(VolumeSampler, i.uvw) * d * steps) * Fade;
}

technique VolumeFog
{
    pass P0
    {
        CullMode = None;
        ColorWriteEnable = <ColorMask>;
        VertexShader = compile vs_3_0 FogVS();
        PixelShader = compile ps_3_0 FogPS();
    }
}
