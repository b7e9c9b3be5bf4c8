#pragma once
#include "DynamicSky/VertexObject.h"

// The sky's volume cloud: a drawable with the volume-cloud texture and effect. It never gets
// geometry and is never drawn; it lives with the sky and takes part in device loss and reset
// through its effect.
class CPVolumeCloud : public VertexObject {
public:
    static constexpr const char* TEXTURE_PATH = "data\\textures\\cloud.tga";
    static constexpr const char* EFFECT_PATH = "data\\effects\\volume_cloud.fx";

    // Loads the texture and the effect above.
    CPVolumeCloud();
    ~CPVolumeCloud() override;
};
