// A terrain blending twelve layers by two weight maps: fourteen samplers in one pass.
float4x4 WorldViewProj;
float TileScale = 16;
texture Layer0;
sampler2D Layer0Sampler = sampler_state { Texture = <Layer0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer1;
sampler2D Layer1Sampler = sampler_state { Texture = <Layer1>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer2;
sampler2D Layer2Sampler = sampler_state { Texture = <Layer2>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer3;
sampler2D Layer3Sampler = sampler_state { Texture = <Layer3>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer4;
sampler2D Layer4Sampler = sampler_state { Texture = <Layer4>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer5;
sampler2D Layer5Sampler = sampler_state { Texture = <Layer5>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer6;
sampler2D Layer6Sampler = sampler_state { Texture = <Layer6>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer7;
sampler2D Layer7Sampler = sampler_state { Texture = <Layer7>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer8;
sampler2D Layer8Sampler = sampler_state { Texture = <Layer8>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer9;
sampler2D Layer9Sampler = sampler_state { Texture = <Layer9>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer10;
sampler2D Layer10Sampler = sampler_state { Texture = <Layer10>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Layer11;
sampler2D Layer11Sampler = sampler_state { Texture = <Layer11>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
texture Weights0;
sampler2D Weights0Sampler = sampler_state { Texture = <Weights0>; MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
texture Weights1;
sampler2D Weights1Sampler = sampler_state { Texture = <Weights1>; MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };

struct VOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };

VOut TerrainVS(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VOut o;
    o.pos = mul(pos, WorldViewProj);
    o.uv = uv;
    return o;
}

float4 TerrainPS(VOut i) : COLOR
{
    float2 tiled = i.uv * TileScale;
    float4 w0 = tex2D(Weights0Sampler, i.uv);
    float4 w1 = tex2D(Weights1Sampler, i.uv);
    float4 w2 = 1 - saturate(w0 + w1);
    float4 color = 0;
    color += tex2D(Layer0Sampler, tiled) * w0.x;
    color += tex2D(Layer1Sampler, tiled) * w0.y;
    color += tex2D(Layer2Sampler, tiled) * w0.z;
    color += tex2D(Layer3Sampler, tiled) * w0.w;
    color += tex2D(Layer4Sampler, tiled) * w1.x;
    color += tex2D(Layer5Sampler, tiled) * w1.y;
    color += tex2D(Layer6Sampler, tiled) * w1.z;
    color += tex2D(Layer7Sampler, tiled) * w1.w;
    color += tex2D(Layer8Sampler, tiled) * w2.x;
    color += tex2D(Layer9Sampler, tiled) * w2.y;
    color += tex2D(Layer10Sampler, tiled) * w2.z;
    color += tex2D(Layer11Sampler, tiled) * w2.w;
    return float4(color.rgb / 3, 1);
}

technique Terrain
{
    pass P0
    {
        VertexShader = compile vs_3_0 TerrainVS();
        PixelShader = compile ps_3_0 TerrainPS();
        CullMode = None;
    }
}
