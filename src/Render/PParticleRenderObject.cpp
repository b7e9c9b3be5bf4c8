#include "Render/PParticleRenderObject.h"

#include <cmath>
#include <utility>

#include "Core/Base/PGlobalTimer.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PParticlesManager.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"

namespace {

// A colour channel from 0..1 times 255, truncated to its 8 bits. Values no int can hold (a bad
// colour key) give 0 rather than an undefined conversion.
DWORD Channel(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    return static_cast<DWORD>(static_cast<int>(scaled)) & 0xff;
}

void PutVertex(CPVertex* v, const D3DXVECTOR3& position, D3DCOLOR colour, float u, float tv) {
    v->position = position;
    v->normal = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    v->diffuse = colour;
    v->specular = 0;
    v->u = u;
    v->v = tv;
    v->u2 = 0.0f;
    v->v2 = 0.0f;
}

}  // namespace

CPParticleRenderObject::CPParticleRenderObject() : CPRenderObject(nullptr), m_cellU(1, 0.0f), m_cellV(1, 0.0f) {}

void CPParticleRenderObject::SetType(const SPParticleTypeDesc& type) {
    m_type = type;
    // The reader keeps both sides at least 1; a type made otherwise must not divide by zero.
    if (m_type.columns < 1)
        m_type.columns = 1;
    if (m_type.rows < 1)
        m_type.rows = 1;
    const int count = m_type.GetCellCount();
    m_cellU.resize(static_cast<size_t>(count));
    m_cellV.resize(static_cast<size_t>(count));
    for (int cell = 0; cell < count; ++cell) {
        const D3DXVECTOR2 corner = m_type.GetCellCorner(cell);
        m_cellU[static_cast<size_t>(cell)] = corner.x;
        m_cellV[static_cast<size_t>(cell)] = corner.y;
    }
}

void CPParticleRenderObject::Append(SPParticle particle) {
    particle.previousPosition = particle.position;
    particle.cellsPerSecond = m_type.GetCellsPerSecond(particle.lifetime);
    if (m_isWalking)
        m_incoming.push_back(std::move(particle));
    else
        m_particles.push_back(std::move(particle));
    m_hasParticles = true;
}

void CPParticleRenderObject::Emit(SPParticle particle) { Append(std::move(particle)); }

void CPParticleRenderObject::Clear() {
    m_incoming.clear();
    m_hasParticles = false;
    // A callback may clear the type while Update walks it: the walk ends and clears then.
    if (m_isWalking) {
        m_isClearRequested = true;
        return;
    }
    m_particles.clear();
}

bool CPParticleRenderObject::Step(SPParticle& p, float dt) {
    if (p.isStretched && p.velocity.x != 0.0f && p.velocity.y != 0.0f && p.velocity.z != 0.0f)
        p.lastMovingVelocity = p.velocity;
    p.velocity += p.acceleration * dt;
    p.position += p.velocity * dt;
    p.size += p.growth * dt;
    if (p.nextStage && p.age > p.lifetime / 2.0f) {
        // Taken out first: it fires once, and the emission may come back into this type.
        std::unique_ptr<CPParticleEmission> stage = std::move(p.nextStage);
        stage->position += p.position;
        if (CPParticlesManager* manager = CPParticlesManager::GetInstance())
            manager->Emit(*stage);
    }
    // The age is compared before it advances: a particle is drawn once more with an age just
    // over its lifetime.
    if (p.age > p.lifetime)
        return false;
    p.age += dt;
    if (p.callback)
        p.callback(p.callbackOwner.Get(), &p);
    return true;
}

void CPParticleRenderObject::Update() {
    const float dt = g_deltaTime;
    m_isWalking = true;
    size_t kept = 0;
    size_t i = 0;
    for (;;) {
        if (i == m_particles.size()) {
            if (m_incoming.empty() || m_isClearRequested)
                break;
            // Particles emitted during the walk join it behind the survivors.
            m_particles.erase(m_particles.begin() + static_cast<std::ptrdiff_t>(kept), m_particles.end());
            i = kept;
            for (SPParticle& particle : m_incoming)
                m_particles.push_back(std::move(particle));
            m_incoming.clear();
            continue;
        }
        // m_particles does not change while the particle steps (emissions go to m_incoming), so
        // the record handed to the callback stays where it is.
        if (Step(m_particles[i], dt)) {
            if (kept != i)
                m_particles[kept] = std::move(m_particles[i]);
            ++kept;
        }
        ++i;
        if (m_isClearRequested)
            break;
    }
    m_particles.erase(m_particles.begin() + static_cast<std::ptrdiff_t>(kept), m_particles.end());
    m_isWalking = false;
    if (m_isClearRequested) {
        m_isClearRequested = false;
        m_particles.clear();
        m_incoming.clear();
    }
    m_hasParticles = !m_particles.empty();
}

void CPParticleRenderObject::GetLook(const SPParticle& p, D3DCOLOR ambient, D3DCOLOR* colour,
                                     float* halfSize) const {
    if (!m_type.colourKeys.empty()) {
        const SPColourKey key = m_type.GetKeyAt(p.age, p.lifetime);
        *colour = (Channel(key.alpha) << 24) | (Channel(key.red) << 16) | (Channel(key.green) << 8) |
                  Channel(key.blue);
        *halfSize = key.size;
        return;
    }
    *halfSize = p.size + p.growth * p.age;
    DWORD alpha = 255;
    if (p.isFading) {
        if (p.age >= p.lifetime)
            alpha = 0;
        else if (!(p.age < 0.3f * p.lifetime))
            alpha = static_cast<DWORD>(static_cast<int>((p.lifetime - p.age) * 256.0f / p.lifetime)) & 0xff;
    }
    *colour = (alpha << 24) | (ambient & 0x00ffffff);
}

void CPParticleRenderObject::FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int) {
    D3DXMATRIX inverseView;
    D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
    if (g_camera) {
        inverseView = g_camera->GetViewInverse();
        eye = g_camera->GetEye();
    } else {
        D3DXMatrixIdentity(&inverseView);
    }
    const D3DXVECTOR3 right(inverseView._11, inverseView._12, inverseView._13);
    const D3DXVECTOR3 up(inverseView._21, inverseView._22, inverseView._23);
    const CPRender* render = CPRender::GetInstance();
    const D3DCOLOR ambient = render ? render->GetAmbient() : 0xffffffff;
    const bool isAtlas = m_type.HasAtlas();
    const float du = m_type.GetCellWidth();
    const float dv = m_type.GetCellHeight();
    const bool isMoving = g_deltaTime > 0.0f;

    for (size_t i = 0; i < m_particles.size(); ++i) {
        SPParticle& p = m_particles[i];
        D3DCOLOR colour;
        float s;
        GetLook(p, ambient, &colour, &s);
        CPVertex* v = vertices + 4 * i;
        uint16_t* x = indices + 6 * i;
        const uint16_t b = static_cast<uint16_t>(baseVertex + 4 * i);

        if (!isAtlas && p.isStretched) {
            // A streak from the particle along its motion, five half-sizes per unit of speed.
            D3DXVECTOR3 d = p.position - p.previousPosition;
            D3DXVec3Normalize(&d, &d);
            float speed = D3DXVec3Length(&p.velocity);
            if (speed == 0.0f)
                speed = D3DXVec3Length(&p.lastMovingVelocity);
            const D3DXVECTOR3 a = p.position;
            const D3DXVECTOR3 bt = a + d * (5.0f * s * speed);
            const D3DXVECTOR3 toA = a - eye;
            const D3DXVECTOR3 along = bt - a;
            D3DXVECTOR3 w;
            D3DXVec3Cross(&w, &toA, &along);
            D3DXVec3Normalize(&w, &w);
            w *= s;
            PutVertex(v + 0, a - w, colour, 0.0f, 0.0f);
            PutVertex(v + 1, a + w, colour, 1.0f, 0.0f);
            PutVertex(v + 2, bt + w, colour, 1.0f, 1.0f);
            PutVertex(v + 3, bt - w, colour, 0.0f, 1.0f);
            PutQuadIndices(x, b);
        } else {
            // The camera's right and up axes, turned about the view axis by the particle's own
            // rotation: RotationZ(rotation) x B.
            D3DXVECTOR3 r = right;
            D3DXVECTOR3 u = up;
            if (p.rotation != 0.0f) {
                const float c = std::cos(p.rotation);
                const float sn = std::sin(p.rotation);
                r = right * c + up * sn;
                u = up * c - right * sn;
            }
            float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
            if (isAtlas) {
                const int cell = CellOf(p);
                u0 = CellU(cell);
                v0 = CellV(cell);
                u1 = u0 + du;
                v1 = v0 + dv;
            }
            const D3DXVECTOR3 rs = r * s;
            const D3DXVECTOR3 us = u * s;
            PutVertex(v + 0, p.position - rs - us, colour, u0, v0);
            PutVertex(v + 1, p.position + rs - us, colour, u1, v0);
            PutVertex(v + 2, p.position + rs + us, colour, u1, v1);
            PutVertex(v + 3, p.position - rs + us, colour, u0, v1);
            PutQuadIndices(x, b, true);
        }
        if (isMoving)
            p.previousPosition = p.position;
    }
}
