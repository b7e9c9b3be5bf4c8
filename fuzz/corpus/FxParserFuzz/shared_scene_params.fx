// Scene-wide values shared through the effect pool, with the object's own beside them.
shared float4x4 g_mViewProjection : VIEWPROJECTION;
shared float4 g_vSunDirection : SUNDIRECTION = {0.0, -1.0, 0.0, 0.0};
shared float4 g_vSunColor : SUNCOLOR = {1.0, 0.95, 0.85, 1.0};
shared float g_fTime : TIME;
float4x4 g_mWorld : WORLD;
float4 g_vObjectColor = {0.5, 0.5, 0.5, 1.0};

struct SceneVertex { float4 pos : POSITION; float4 color : COLOR0; };

SceneVertex SceneVS(float4 pos : POSITION, float3 normal : NORMAL)
{
    SceneVertex o;
    o.pos = mul(mul(pos, g_mWorld), g_mViewProjection);
    float light = saturate(dot(normal, -g_vSunDirection.xyz));
    o.color = g_vObjectColor * g_vSunColor * (0.3 + 0.7 * light);
    o.color.a = 1.0;
    return o;
}

float4 ScenePS(float4 color : COLOR0) : COLOR { return color; }

technique Scene { pass P0 { VertexShader = compile vs_2_0 SceneVS(); PixelShader = compile ps_2_0 ScenePS(); CullMode = None; } }
