// Two-bone skinning with a palette sized by a macro, and a fixed-function pixel stage.
#define PALETTE_SIZE 50
#define BONE(i) Bones[(int)(i)]

float4x4 Bones[PALETTE_SIZE];
float4x4 ViewProjection;
texture SkinTexture;

struct SkinIn
{
    float4 position : POSITION;
    float2 weights  : BLENDWEIGHT;
    float4 indices  : BLENDINDICES;
    float2 uv       : TEXCOORD0;
};

struct SkinOut
{
    float4 position : POSITION;
    float4 color    : COLOR0;
    float2 uv       : TEXCOORD0;
};

SkinOut TwoBoneVS(SkinIn input)
{
    SkinOut output;
    int4 bones = D3DCOLORtoUBYTE4(input.indices);   // indices packed as a colour
    float4 p = mul(input.position, BONE(bones.x)) * input.weights.x
             + mul(input.position, BONE(bones.y)) * (1.0 - input.weights.x);
    output.position = mul(p, ViewProjection);
    output.color = float4(1, 1, 1, 1);
    output.uv = input.uv;
    return output;
}

technique TwoBones
{
    pass P0
    {
        VertexShader = compile vs_2_0 TwoBoneVS();
        Texture[0] = <SkinTexture>;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        CullMode = None;
    }
}
