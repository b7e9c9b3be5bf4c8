#include "Render/PParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGlobalTimer.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Rand.h"
#include "Render/PParticleEmission.h"
#include "Render/PParticlesManager.h"

namespace {

constexpr float RADIANS_PER_DEGREE = 0.017453292f;
constexpr float RAND_SCALE = 1.0f / static_cast<float>(QR_RAND_MAX);
// More emissions than this in one update only come from an interval far below any frame.
constexpr int MAX_EMISSIONS_PER_UPDATE = 1000;

// Uniform in [-extent, +extent].
float SpawnOffset(float extent) {
    const float r = static_cast<float>(QrRand());
    return r * RAND_SCALE * extent * 2.0f - extent;
}

}  // namespace

CPParticleSystem::CPParticleSystem(CPGameObject* owner, const std::vector<std::string>& names)
    : m_names(names), m_owner(owner) {
    CPParticlesManager* manager = CPParticlesManager::GetInstance();
    if (!manager)
        return;
    for (const std::string& name : names) {
        CPParticleSystemDesc* stage = manager->FindSystem(name);
        if (!stage)
            continue;
        // In the table itself: every later system taking the stage finds it normalised.
        D3DXVec3Normalize(&stage->direction, &stage->direction);
        m_stages.push_back(*stage);
    }
}

CPParticleSystem::~CPParticleSystem() = default;

void CPParticleSystem::SetTarget(const CPRef<CPGameObject>& target) { m_target = target; }

bool CPParticleSystem::Start() {
    m_accumulator = 0.0f;
    m_elapsed = 0.0f;
    return CPTask::Start();
}

CPRef<CPTask> CPParticleSystem::Clone() {
    CPRef<CPParticleSystem> copy = new CPParticleSystem(m_owner, m_names);
    copy->m_interval = m_interval;
    copy->m_duration = m_duration;
    copy->m_damage = m_damage;
    copy->m_target = m_target;
    copy->m_stages = m_stages;
    return copy;
}

CPRef<CPObject> CPParticleSystem::CopyForOwner(CPGameObject* owner) {
    CPRef<CPTask> clone = Clone();
    auto* copy = dynamic_cast<CPParticleSystem*>(clone.Get());
    if (!copy)
        return nullptr;
    copy->SetOwner(owner);
    return copy;
}

void CPParticleSystem::Update() {
    // A frame time that is not a number passes no time: it would leave the accumulator and
    // elapsed without a number for good, and the system would never emit or stop again.
    const float dt = std::isnan(g_deltaTime) ? 0.0f : g_deltaTime;
    const float before = m_accumulator;
    m_accumulator += dt;
    const bool wasBeforeHalf = m_elapsed < m_duration / 2.0f;
    if (m_interval > 0.0f) {
        // Strictly greater: an accumulator that reaches the interval exactly waits a frame.
        int count = 0;
        while (m_accumulator > m_interval) {
            if (++count > MAX_EMISSIONS_PER_UPDATE) {
                // An interval too small for the frame (or below the accumulator's precision,
                // where subtracting it changes nothing) would hold the frame forever: the
                // rest of the frame's time is dropped, and elapsed still takes it. An infinite
                // frame leaves no remainder.
                const float rest = std::isfinite(m_accumulator) ? std::fmod(m_accumulator, m_interval) : 0.0f;
                m_elapsed += m_accumulator - rest;
                m_accumulator = rest;
                break;
            }
            EmitOnce(m_interval);
        }
    } else {
        // An interval of 0 or less would never leave the loop: one chain per update instead.
        m_accumulator = before;
        m_elapsed += dt;
        if (dt > 0.0f)
            EmitOnce(0.0f);
    }
    // A burning object turns burnt halfway through its flame.
    if (wasBeforeHalf && !(m_elapsed < m_duration / 2.0f) && m_owner) {
        if (CPRef<CPGameObject> scriptOwner = m_owner->GetScriptOwner())
            scriptOwner->UseAlternateMaterial();
    }
    // Over the frame elapsed grows by exactly the frame delta.
    m_elapsed = m_elapsed + m_accumulator - before;
}

void CPParticleSystem::EmitOnce(float step) {
    if (m_target) {
        D3DXVECTOR3 direction;
        direction.x = static_cast<float>(QrRand()) / static_cast<float>(QR_RAND_MAX) - 0.5f;
        direction.y = static_cast<float>(QrRand()) / static_cast<float>(QR_RAND_MAX) - 0.5f;
        direction.z = static_cast<float>(QrRand()) / static_cast<float>(QR_RAND_MAX) - 0.5f;
        m_target->Damage(m_target->GetPosition(), direction, m_damage, nullptr, false);
    }
    m_accumulator -= step;
    m_elapsed += step;
    if (m_owner) {
        if (CPRef<CPGameObject> scriptOwner = m_owner->GetScriptOwner()) {
            const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
            scriptOwner->Damage(zero, zero, m_damage, nullptr, false);
        }
    }
    std::unique_ptr<CPParticleEmission> chain = MakeChain();
    if (CPParticlesManager* manager = CPParticlesManager::GetInstance())
        manager->Emit(*chain);
    // The loop still pays out what the accumulator holds.
    if (m_duration > 0.0f && m_elapsed > m_duration)
        Stop();
}

std::unique_ptr<CPParticleEmission> CPParticleSystem::MakeChain() const {
    auto head = std::make_unique<CPParticleEmission>();
    if (m_stages.empty())
        return head;
    D3DXMATRIX placement;
    if (m_owner)
        placement = m_owner->GetWorldMatrix();
    else
        D3DXMatrixIdentity(&placement);

    CPParticleEmission* request = head.get();
    for (size_t k = 0; k < m_stages.size(); ++k) {
        const CPParticleSystemDesc& stage = m_stages[k];
        if (k > 0) {
            request->next = std::make_unique<CPParticleEmission>();
            request = request->next.get();
        }
        request->typeName = stage.typeName;
        request->lifetime = stage.lifetime;
        request->startSize = stage.startSize;
        request->growth = stage.growth;
        request->acceleration = stage.acceleration;
        request->isFading = stage.isFading;

        request->position.x = SpawnOffset(stage.spawnExtents.x);
        request->position.y = SpawnOffset(stage.spawnExtents.y);
        request->position.z = SpawnOffset(stage.spawnExtents.z);
        // Later stages stay offsets from the particle that emits them at its half life.
        if (k == 0)
            request->position += D3DXVECTOR3(placement._41, placement._42, placement._43);

        const float heading = static_cast<float>(QrRand() % 360) * RADIANS_PER_DEGREE;
        // A spread of 1 or -1 leaves no whole degree to draw from: no tilt.
        const int halfSpread = stage.spread / 2;
        const float tilt = halfSpread != 0 ? static_cast<float>(QrRand() % halfSpread) * RADIANS_PER_DEGREE : 0.0f;
        D3DXVECTOR3 velocity(std::sin(tilt) * std::cos(heading), std::sin(tilt) * std::sin(heading),
                             std::cos(tilt));
        velocity *= stage.speed;

        // The rotation carrying +z onto the stage's direction. For -z the axis is zero and the
        // angle pi, which the rotation turns into -I: the cone points down, never up, and no
        // component becomes NaN.
        const D3DXVECTOR3 axis(-stage.direction.y, stage.direction.x, 0.0f);
        const float angle = std::acos(std::clamp(stage.direction.z, -1.0f, 1.0f));
        D3DXMATRIX turn;
        D3DXMatrixRotationAxis(&turn, &axis, angle);
        D3DXVec3TransformNormal(&velocity, &velocity, &turn);
        D3DXVec3TransformNormal(&request->velocity, &velocity, &placement);
    }
    return head;
}
