// Shared lighting code for include_main.fx.
#define LIGHT_COUNT(q) ((q) * 2)

float4 Shade(float3 normal, float4 light) {
    return saturate(dot(normal, light.xyz)) * light.w;
}
