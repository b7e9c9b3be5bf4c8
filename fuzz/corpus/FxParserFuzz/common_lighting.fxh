// Included by include_shared_lighting.fx and include_nested.fx.
#ifndef COMMON_LIGHTING_FXH
#define COMMON_LIGHTING_FXH

#define NUM_LIGHTS 2

float3 LightPositions[NUM_LIGHTS] = { {5, 5, -5}, {-5, 2, -3} };
float3 LightColors[NUM_LIGHTS] = { {1, 0.9, 0.8}, {0.2, 0.3, 0.6} };
float3 AmbientLight = {0.1, 0.1, 0.1};

float3 ComputeLighting(float3 normal, float3 worldPos)
{
    float3 total = AmbientLight;
    for (int i = 0; i < NUM_LIGHTS; i++)
    {
        float3 toLight = normalize(LightPositions[i] - worldPos);
        total += LightColors[i] * saturate(dot(normal, toLight));
    }
    return total;
}

#endif
