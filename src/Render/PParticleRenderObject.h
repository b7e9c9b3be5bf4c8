#pragma once
#include <cstdint>
#include <vector>

#include "Render/PParticleEmission.h"
#include "Render/PParticleTables.h"
#include "Render/PRenderObject.h"

// One particle type: the live particles of one line of the particle table. Each frame it moves
// and ages them (Update) and writes each as a quad facing the current camera, with a colour,
// a half-size and a cell of its texture atlas (FillVertices). The particles manager makes one
// per table line, gives it its material, routes every emission to it and queues it while it has
// particles. Reports the mesh's class name.
//
// A particle's next stage, and a callback, may emit into this same type while Update walks the
// particles: those particles are kept aside and joined to the walk, so that they take the same
// update as the particles already there, in emission order.
class CPParticleRenderObject : public CPRenderObject {
public:
    CPParticleRenderObject();

    // The table line's atlas, kept values and colour keys (the material is set apart).
    void SetType(const SPParticleTypeDesc& type);

    bool IsStatic() const override { return false; }
    void SetStatic(bool) override {}
    int GetVertexCount() const override { return 4 * static_cast<int>(m_particles.size()); }
    int GetIndexCount() const override { return 6 * static_cast<int>(m_particles.size()); }
    // Four vertices and six indices per particle, in list order, facing g_camera (without a
    // camera, in the world's xy plane); then, when the frame delta is above 0, each particle's
    // previous position becomes its position.
    void FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int unused) override;
    void FillIndices(uint16_t*, int, int*, int*) override {}

    // Advances every particle by the frame delta: motion, growth, the next stage once past half
    // its life (emitted through the particles manager, offset from the particle), death once its
    // age was already over its lifetime, then ageing and the callback.
    virtual void Update();
    // Takes the particle: previous position = position, its atlas rate from the lifetime.
    virtual void Emit(SPParticle particle);
    // Drops every particle.
    virtual void Clear();

    bool HasParticles() const { return m_hasParticles; }
    const std::vector<SPParticle>& GetParticles() const { return m_particles; }
    const SPParticleTypeDesc& GetType() const { return m_type; }

    // The colour (A8R8G8B8) and half-size a particle is drawn with. With colour keys, the keys
    // interpolated at its share of life; without, half-size size + growth x age, red, green and
    // blue from the renderer's ambient colour (white without a renderer) and alpha 255, or when
    // fading 255 before 30 % of the life, 0 from its end on and falling linearly in between.
    void GetLook(const SPParticle& particle, D3DCOLOR ambient, D3DCOLOR* colour, float* halfSize) const;

protected:
    // The atlas cell a particle shows now.
    int CellOf(const SPParticle& particle) const { return m_type.GetCell(particle.cellsPerSecond, particle.age); }
    // Texture corner of a cell; cell 0 without an atlas.
    float CellU(int cell) const { return m_cellU[static_cast<size_t>(cell)]; }
    float CellV(int cell) const { return m_cellV[static_cast<size_t>(cell)]; }
    // Sets what every particle takes at emission and appends it (kept aside during a walk).
    void Append(SPParticle particle);

    SPParticleTypeDesc m_type;
    bool m_hasParticles = false;
    std::vector<SPParticle> m_particles;

private:
    // Steps 1 to 5 of one particle's update; false when it is dead.
    bool Step(SPParticle& particle, float dt);

    std::vector<float> m_cellU;
    std::vector<float> m_cellV;
    // Emitted while Update walks the particles; joined to the walk.
    std::vector<SPParticle> m_incoming;
    bool m_isWalking = false;
    bool m_isClearRequested = false;
};
