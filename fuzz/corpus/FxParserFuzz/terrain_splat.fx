// Terrain texture splatting: four layers mixed by the channels of a blend map.
float4x4 WorldViewProjection;
float TileFactor = 16.0;

texture BlendMap;
texture Layer0;
texture Layer1;
texture Layer2;
texture Layer3;

sampler BlendSampler = sampler_state { Texture = <BlendMap>; MinFilter = LINEAR; MagFilter = LINEAR; AddressU = CLAMP; AddressV = CLAMP; };
sampler Layer0Sampler = sampler_state { Texture = <Layer0>; MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; };
sampler Layer1Sampler = sampler_state { Texture = <Layer1>; MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; };
sampler Layer2Sampler = sampler_state { Texture = <Layer2>; MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; };
sampler Layer3Sampler = sampler_state { Texture = <Layer3>; MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; };

void TerrainVS(float4 pos : POSITION, float2 uv : TEXCOORD0,
               out float4 oPos : POSITION, out float2 oUV : TEXCOORD0, out float2 oTiled : TEXCOORD1)
{
    oPos = mul(pos, WorldViewProjection);
    oUV = uv;
    oTiled = uv * TileFactor;
}

float4 TerrainPS(float2 uv : TEXCOORD0, float2 tiled : TEXCOORD1) : COLOR
{
    float4 weights = tex2D(BlendSampler, uv);
    float4 color = tex2D(Layer0Sampler, tiled) * weights.r;
    color += tex2D(Layer1Sampler, tiled) * weights.g;
    color += tex2D(Layer2Sampler, tiled) * weights.b;
    color += tex2D(Layer3Sampler, tiled) * weights.a;
    color.a = 1;
    return color;
}

technique Splatting
{
    pass P0
    {
        VertexShader = compile vs_2_0 TerrainVS();
        PixelShader = compile ps_2_0 TerrainPS();
        CullMode = NONE;
    }
}
