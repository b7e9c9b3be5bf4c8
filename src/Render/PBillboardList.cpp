/*
 * Builds each ground spot's quad once in world space at emission and keeps it in m_quads, index
 * for index with the inherited particles. Update compacts both arrays together and ages the
 * survivors. FillVertices copies each stored quad, recolours it through SpotColour and, with an
 * atlas, re-points its cell. Every path must keep the two arrays the same length.
 */
#include "Render/PBillboardList.h"

#include <cmath>
#include <utility>

#include "Core/Base/PGlobalTimer.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PPerspectiveCamera.h"

namespace {

// A spot farther than this from the look point along x or along y is dropped.
constexpr float SPOT_RANGE = 20.0f;
// Spots float this high above their plane.
constexpr float SPOT_HEIGHT = 0.03f;

}  // namespace

D3DCOLOR CPBillboardList::SpotColour(const SPParticle& p) {
    // With lifetime 10 a spot stays fully white up to age 6, and a spot that does not fade stays
    // white even past its lifetime.
    if (!p.isFading || p.age <= 0.6f * p.lifetime)
        return 0xffffffff;
    if (p.age >= p.lifetime)
        return 0;
    // Over the last 40 % of the life the grey falls from just under 256 to 0.
    const DWORD c = static_cast<DWORD>(static_cast<int>((p.lifetime - p.age) * 256.0f / p.lifetime * 2.5f)) & 0xff;
    // With lifetime 10 and age 8, the value is 2 × 256 / 10 × 2.5 = 128, so alpha and the three
    // colour channels all become 0x80.
    return (c << 24) | (c << 16) | (c << 8) | c;
}

void CPBillboardList::Emit(SPParticle particle) {
    const float s = particle.size;
    // Row vectors: the z rotation applies first, the translation last.
    D3DXMATRIX rz, ry, rx, t, world;
    D3DXMatrixRotationZ(&rz, particle.velocity.z);
    D3DXMatrixRotationY(&ry, particle.velocity.y);
    D3DXMatrixRotationX(&rx, particle.velocity.x);
    D3DXMatrixTranslation(&t, particle.position.x, particle.position.y, particle.position.z);
    D3DXMatrixMultiply(&world, &rz, &ry);
    D3DXMatrixMultiply(&world, &world, &rx);
    D3DXMatrixMultiply(&world, &world, &t);

    // The corners sit 0.03 along the spot's own z, so after the rotation the lift follows the
    // spot's tilt, not world z.
    const D3DXVECTOR3 corners[4] = {{-s, -s, SPOT_HEIGHT}, {s, -s, SPOT_HEIGHT}, {s, s, SPOT_HEIGHT},
                                    {-s, s, SPOT_HEIGHT}};
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    // Atlas spots start on cell 0, and FillVertices replaces these UVs on every fill with the
    // particle's cell of that moment.
    if (m_type.HasAtlas()) {
        u0 = CellU(0);
        v0 = CellV(0);
        u1 = u0 + m_type.GetCellWidth();
        v1 = v0 + m_type.GetCellHeight();
    }
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    std::array<CPVertex, 4> quad{};
    for (int i = 0; i < 4; ++i) {
        D3DXVec3TransformCoord(&quad[i].position, &corners[i], &world);
        quad[i].normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        quad[i].u = us[i];
        quad[i].v = vs[i];
    }
    m_quads.push_back(quad);
    Append(std::move(particle));
}

void CPBillboardList::Clear() {
    m_quads.clear();
    CPParticleRenderObject::Clear();
}

void CPBillboardList::Update() {
    const float dt = g_deltaTime;
    const bool hasLook = g_camera != nullptr;
    const D3DXVECTOR3 look = hasLook ? g_camera->GetLookAt() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    size_t kept = 0;
    for (size_t i = 0; i < m_particles.size(); ++i) {
        SPParticle& p = m_particles[i];
        // Spots outside the 20-unit square are erased, not just hidden, so they do not come back
        // when the camera returns.
        if (hasLook && (std::fabs(p.position.x - look.x) > SPOT_RANGE || std::fabs(p.position.y - look.y) > SPOT_RANGE))
            continue;
        // Age is tested before it grows, so a spot passes its lifetime on one update and is
        // dropped on the next. In between, a fading spot gets colour 0.
        if (p.age > p.lifetime)
            continue;
        p.age += dt;
        // This is a stable in-place compaction: survivors slide down to kept in their order, and
        // each quad moves with its particle.
        if (kept != i) {
            m_particles[kept] = std::move(p);
            m_quads[kept] = m_quads[i];
        }
        ++kept;
    }
    m_particles.erase(m_particles.begin() + static_cast<std::ptrdiff_t>(kept), m_particles.end());
    m_quads.erase(m_quads.begin() + static_cast<std::ptrdiff_t>(kept), m_quads.end());
    m_hasParticles = !m_particles.empty();
}

void CPBillboardList::FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int) {
    const bool isAtlas = m_type.HasAtlas();
    const float du = m_type.GetCellWidth();
    const float dv = m_type.GetCellHeight();
    for (size_t i = 0; i < m_particles.size(); ++i) {
        const SPParticle& p = m_particles[i];
        const D3DCOLOR colour = SpotColour(p);
        // The caller's buffers need room for 4 vertices and 6 indices per particle, written from
        // 4·i and 6·i.
        CPVertex* v = vertices + 4 * i;
        for (int k = 0; k < 4; ++k) {
            v[k] = m_quads[i][static_cast<size_t>(k)];
            v[k].diffuse = colour;
        }
        if (isAtlas) {
            const int cell = CellOf(p);
            const float u0 = CellU(cell);
            const float v0 = CellV(cell);
            v[0].u = u0;
            v[0].v = v0;
            v[1].u = u0 + du;
            v[1].v = v0;
            v[2].u = u0 + du;
            v[2].v = v0 + dv;
            v[3].u = u0;
            v[3].v = v0 + dv;
        }
        const uint16_t b = static_cast<uint16_t>(baseVertex + 4 * i);
        uint16_t* x = indices + 6 * i;
        PutQuadIndices(x, b);
    }
}
