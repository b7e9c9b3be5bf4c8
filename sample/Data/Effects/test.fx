// The track splines' debug strips (never drawn by the level) and the shot material of layer
// 10: the first texture, unlit.
float4x4 g_mViewProjection;
float4x4 g_mView;

texture tex0;

sampler2D sTex0 = sampler_state
{
    Texture = <tex0>;
};

float4 TestPS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    return tex2D(sTex0, tex) * color;
}

technique Test
{
    pass P0
    {
        Lighting = false;
        PixelShader = compile ps_2_0 TestPS();
    }
}
