// Cloud puffs: the soft puff texture (data\textures\cloud.tga) times the vertex colour, blended
// over what lies behind, tested against the depth but not writing it, so that puffs overlap
// softly. The sky's volume cloud loads it with its texture; no geometry is drawn with it yet.
//
// No vertex shader: the vertices go through the device's world, view and projection.
texture tex0;

sampler2D sTex0 = sampler_state
{
    Texture = <tex0>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};

float4 VolumeCloudPS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    return tex2D(sTex0, tex) * color;
}

technique VolumeCloud
{
    pass P0
    {
        Lighting = false;
        FogEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        PixelShader = compile ps_2_0 VolumeCloudPS();
    }
}
