#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Render/PParticleRenderObject.h"

// A ground spot type: the variant of a particle type for the spot table. Each spot is a quad
// fixed in the world at an orientation of its own (a trace left on the ground), built once when
// it is emitted; it stays white until 60 % of its life, then fades, and it is dropped once it
// is more than 20 units from the camera's look point along x or y. Spots never move and have
// no next stage or callback.
class CPBillboardList : public CPParticleRenderObject {
public:
    CPBillboardList() = default;

    // The four stored vertices of each spot with their colour (and atlas cell) of the moment;
    // indices (b, b+1, b+2), (b, b+2, b+3).
    void FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int unused) override;
    // Drops the spots far from g_camera's look point (all kept without a camera), then those
    // whose age was over their lifetime; ages the rest.
    void Update() override;
    // The particle's velocity is read as rotation angles in radians: the quad of half-size
    // `size` at height 0.03 is turned about z, then y, then x, and placed at the position.
    void Emit(SPParticle particle) override;
    void Clear() override;

    // The spot quads, one per particle in the same order.
    const std::vector<std::array<CPVertex, 4>>& GetQuads() const { return m_quads; }

    // The colour of all four vertices of a spot (A8R8G8B8).
    static D3DCOLOR SpotColour(const SPParticle& particle);

private:
    std::vector<std::array<CPVertex, 4>> m_quads;
};
