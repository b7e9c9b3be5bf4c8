/*
 * Loads the volume cloud's texture and effect as soon as it is built.
 */
#include "DynamicSky/PVolumeCloud.h"

CPVolumeCloud::CPVolumeCloud() {
    LoadTexture(TEXTURE_PATH);
    LoadEffect(EFFECT_PATH);
}

CPVolumeCloud::~CPVolumeCloud() = default;
