#include "Render/PParticlesManager.h"

#include "Render/PParticleSystem.h"

namespace {

CPParticlesManager* s_instance = nullptr;

}

CPParticlesManager::CPParticlesManager() { s_instance = this; }

CPParticlesManager::~CPParticlesManager() {
    if (s_instance == this)
        s_instance = nullptr;
}

CPParticlesManager* CPParticlesManager::GetInstance() { return s_instance; }

bool CPParticlesManager::Start() {
    if (IsRunning())
        return false;
    if (!m_tables.Load())
        return false;
    for (const SPFlameDesc& flame : m_tables.GetFlames()) {
        CPRef<CPParticleSystem> system = new CPParticleSystem(nullptr, flame.systemNames);
        system->SetEmitInterval(flame.interval);
        system->SetDuration(flame.duration);
        system->SetDamage(flame.damage);
        AddFlameSystem(system);
    }
    return CPTask::Start();
}

void CPParticlesManager::AddFlameSystem(const CPRef<CPParticleSystem>& system) { m_flameSystems.push_back(system); }

CPRef<CPParticleSystem> CPParticlesManager::CloneFlame(int index) const {
    if (index < 0 || index >= GetFlameCount() || !m_flameSystems[index])
        return nullptr;
    CPRef<CPTask> clone = m_flameSystems[index]->Clone();
    return CPRef<CPParticleSystem>(dynamic_cast<CPParticleSystem*>(clone.Get()));
}
