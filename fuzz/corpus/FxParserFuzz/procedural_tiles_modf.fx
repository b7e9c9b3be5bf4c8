// Procedural tiles: modf splits the tile number (into an int) from the position in the tile.
float4x4 WorldViewProjection;
float TileCount = 8;
float4 ColorA = {0.9, 0.9, 0.85, 1};
float4 ColorB = {0.2, 0.25, 0.3, 1};
float GroutWidth = 0.05;

struct TileVertex { float4 pos : POSITION; float2 uv : TEXCOORD0; };

TileVertex TileVS(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    TileVertex o;
    o.pos = mul(pos, WorldViewProjection);
    o.uv = uv * TileCount;
    return o;
}

float4 TilePS(float2 uv : TEXCOORD0) : COLOR
{
    int2 tile;
    float2 inTile = modf(uv, tile);
    float checker = fmod(tile.x + tile.y, 2.0);
    float grout = step(GroutWidth, inTile.x) * step(GroutWidth, inTile.y);
    return lerp(ColorA, ColorB, checker) * grout;
}

technique Tiles { pass P0 { VertexShader = compile vs_2_0 TileVS(); PixelShader = compile ps_2_0 TilePS(); CullMode = None; } }
