#pragma once
#include <string>

#include "Platform/Math/D3DXTypes.h"

// One emitter stage of a particle system: a line of Data\particlesystems.dat. Particle systems
// take copies of the stages they name.
struct CPParticleSystemDesc {
    float lifetime = 0.0f;                  // seconds each particle lives
    float growth = 0.0f;                    // size change per second
    // The emission cone's axis; a particle system normalises it in the table the first time it
    // takes the stage.
    D3DXVECTOR3 direction{0.0f, 0.0f, 1.0f};
    float speed = 0.0f;                     // start speed
    D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
    float startSize = 1.0f;                 // half-size at birth
    bool isFading = true;
    std::string typeName;                   // the particle type emitted
    int spread = 0;                         // full opening angle of the cone, whole degrees
    D3DXVECTOR3 spawnExtents{0.0f, 0.0f, 0.0f};   // half-extents of the box particles are born in
};
