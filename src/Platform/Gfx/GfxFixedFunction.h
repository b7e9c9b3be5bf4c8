#pragma once
#include <string>

#include "Platform/Gfx/GfxTypes.h"

// The fixed-function pipeline as generated GLSL: the states that change the shader's code form
// a key; everything numeric (matrices, lights, material, fog range, alpha reference, texture
// factor) is a uniform, so a frame switches between a handful of cached programs.
//
// Uniforms of the generated programs (all in the default block):
//   u_transform (mat4[2], D3DX memory order: the world-view, then the normal matrix in the
//   upper 3 x 3, which is the inverse transpose of the world-view's 3 x 3 that Direct3D
//   transforms normals by), u_projection (mat4), u_screen (vec4: 2/width, -2/height,
//   1/width, -1/height of the render target), u_lightCount (int) and the arrays u_lightType,
//   u_lightPosition, u_lightDirection (view space, toward where the light shines),
//   u_lightDiffuse, u_lightSpecular, u_lightAmbient, u_lightAttenuation (range, a0, a1, a2),
//   u_lightSpot (cos(theta/2), cos(phi/2), falloff, 0) of GFX_MAX_LIGHTS entries;
//   u_material (vec4[5]: diffuse, ambient, specular, emissive, then the power in x),
//   u_ambient (vec4),
//   u_fog (start, end, density, 0), u_fogColor, u_textureFactor, u_alphaRef (0..255),
//   and the samplers u_texture0..u_texture2 on texture units 0..2.
struct GfxFixedFunctionKey {
    // Vertex layout.
    bool isPreTransformed = false;
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasSpecular = false;
    BYTE texCoordCount = 0;
    BYTE texCoordSizes[8] = {};
    // Lighting.
    bool isLit = false;
    bool isSpecularOn = false;
    bool isLocalViewer = true;
    bool normalizesNormals = false;
    // Spot lights' cone is computed only by programs made for them: the cone's arithmetic costs
    // a software rasteriser's vertex stage even where no light is a spot.
    bool hasSpotLight = false;
    BYTE diffuseSource = 0;    // D3DMATERIALCOLORSOURCE after the vertex's colours are known
    BYTE ambientSource = 0;
    BYTE specularSource = 0;
    BYTE emissiveSource = 0;
    // Fog: D3DFOG_NONE when off.
    BYTE fogMode = D3DFOG_NONE;
    bool isRangeFog = false;
    // Texture stages, up to the first disabled colour operation.
    struct Stage {
        BYTE colorOp = D3DTOP_DISABLE;
        BYTE colorArg0 = 0, colorArg1 = 0, colorArg2 = 0;
        BYTE alphaOp = D3DTOP_DISABLE;
        BYTE alphaArg0 = 0, alphaArg1 = 0, alphaArg2 = 0;
        BYTE resultArg = D3DTA_CURRENT;
        BYTE texCoordIndex = 0;
        BYTE textureKind = 0;   // 0 none (reads as opaque white), 1 2D, 2 cube
    };
    static constexpr int STAGES = 3;
    Stage stages[STAGES];
    BYTE alphaFunc = D3DCMP_ALWAYS;   // D3DCMP_ALWAYS when alpha testing is off

    // A compact text of every field, for the program cache.
    std::string Encode() const;
};

std::string GfxBuildFixedVertexShader(const GfxFixedFunctionKey& key);
std::string GfxBuildFixedFragmentShader(const GfxFixedFunctionKey& key);
