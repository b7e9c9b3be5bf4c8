#include "Render/PParticleSystem.h"

CPParticleSystem::CPParticleSystem(CPGameObject* owner, const std::vector<std::string>& names)
    : m_owner(owner), m_names(names) {}

CPRef<CPTask> CPParticleSystem::Clone() {
    CPRef<CPParticleSystem> copy = new CPParticleSystem(m_owner, m_names);
    copy->m_emitInterval = m_emitInterval;
    copy->m_duration = m_duration;
    copy->m_damage = m_damage;
    return copy;
}
