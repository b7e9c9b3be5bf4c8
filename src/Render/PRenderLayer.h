#pragma once
#include <unordered_map>

#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXMath.h"

class CPBaseCamera;
class CPEffect;
class CPMaterial;
class CPTextureBlock;

// The frame draws a layer's materials grouped by effect, then by texture block; each level
// counts its uses and remembers the frame (g_frameCount) that last drew it, -1 for never.

struct CPRenderLayerBatch {
    int lastUsedFrame = -1;
    int useCount = 0;
    CPRef<CPTextureBlock> textureBlock;
    // The first material registered for this (layer, effect, texture block).
    CPRef<CPMaterial> material;
};

struct CPRenderLayerEffect {
    int lastUsedFrame = -1;
    int useCount = 0;
    CPRef<CPEffect> effect;
    std::unordered_map<CPTextureBlock*, CPRenderLayerBatch> batches;
};

struct CPRenderLayer {
    int lastUsedFrame = -1;
    int useCount = 0;
    int key = 0;
    CPRef<CPBaseCamera> camera;
    bool hasWorld = false;
    D3DXMATRIX world;
    std::unordered_map<CPEffect*, CPRenderLayerEffect> effects;
};
