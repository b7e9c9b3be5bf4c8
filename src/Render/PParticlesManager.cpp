/*
 * Owns the particle types and drives them each frame. Start reads the tables, builds one render
 * object per type, and builds one template flame system per line of the flames table. Emit hands
 * each particle to its type and puts a newly filled type on the live list. Update walks that list,
 * queues the types that still have particles for drawing and drops the emptied ones. A Reset that
 * arrives during that walk is deferred through two flags until the walk ends.
 */
#include "Render/PParticlesManager.h"

#include <utility>

#include "Core/GameObject/PGameObject.h"
#include "Platform/System/Rand.h"
#include "Render/PBillboardList.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticleEmission.h"
#include "Render/PParticleRenderObject.h"
#include "Render/PParticleSystem.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"

namespace {

CPParticlesManager* s_instance = nullptr;

// Debris particles turn by a random whole degree each.
constexpr const char* DEBRIS_TYPE = "derbis";
constexpr float RADIANS_PER_DEGREE = 0.017453292f;

}  // namespace

CPParticlesManager::CPParticlesManager() {
    m_types.reserve(100);
    // The factory below reads the instance at each call, so a flame asked for after this manager
    // is destroyed comes back null.
    s_instance = this;
    // The game objects' flames are clones of the flame systems of the manager there is.
    CPGameObject::SetFlameFactory([](int index) -> CPRef<CPTask> {
        CPParticlesManager* manager = GetInstance();
        return manager ? CPRef<CPTask>(manager->CloneFlame(index)) : nullptr;
    });
}

CPParticlesManager::~CPParticlesManager() {
    m_liveTypes.clear();
    m_types.clear();
    m_flameSystems.clear();
    // Cleared only when it still points here, so a manager made since keeps its registration.
    if (s_instance == this)
        s_instance = nullptr;
}

CPParticlesManager* CPParticlesManager::GetInstance() { return s_instance; }

bool CPParticlesManager::Start() {
    if (IsRunning())
        return false;
    const bool isLoaded = m_tables.Load();
    // The types read before a missing table stay usable.
    MakeTypes();
    if (!isLoaded)
        return false;
    for (const SPFlameDesc& flame : m_tables.GetFlames()) {
        // Each flame system is a template with no owner; CloneFlame hands out copies of it.
        CPRef<CPParticleSystem> system = new CPParticleSystem(nullptr, flame.systemNames);
        system->SetEmitInterval(flame.interval);
        system->SetDuration(flame.duration);
        system->SetDamage(flame.damage);
        AddFlameSystem(system);
    }
    return CPTask::Start();
}

void CPParticlesManager::MakeTypes() {
    CPMaterialLibrary* library = CPMaterialLibrary::GetInstance();
    for (const auto& [name, desc] : m_tables.GetTypes()) {
        CPRef<CPParticleRenderObject> type =
            desc.isSpot ? CPRef<CPParticleRenderObject>(new CPBillboardList()) : new CPParticleRenderObject();
        type->SetType(desc);
        if (library)
            type->SetMaterial(library->GetMaterial(desc.layerKey, desc.effectName, {desc.textureName}));
        AddType(name, type);
    }
}

void CPParticlesManager::AddType(const std::string& name, const CPRef<CPParticleRenderObject>& type) {
    m_types[name] = type;
}

CPParticleSystemDesc* CPParticlesManager::FindSystem(const std::string& name) {
    CPParticleSystemDesc* stage = m_tables.FindSystem(name);
    if (!stage)
        m_missingSystems.Report(name);
    return stage;
}

CPParticleRenderObject* CPParticlesManager::FindType(const std::string& name) const {
    auto found = m_types.find(name);
    return found == m_types.end() ? nullptr : found->second.Get();
}

void CPParticlesManager::Emit(const CPParticleEmission& request) {
    // The draw comes before the lookup, so the random sequence does not depend on the tables.
    float rotation = 0.0f;
    if (request.typeName == DEBRIS_TYPE)
        rotation = static_cast<float>(QrRand() % 360) * RADIANS_PER_DEGREE;
    CPParticleRenderObject* type = FindType(request.typeName);
    if (!type) {
        m_missingTypes.Report(request.typeName);
        return;
    }
    SPParticle particle(request);
    particle.rotation = rotation;
    // A type enters the live list with its first particle; while it keeps particles, later
    // emissions do not append it again.
    if (!type->HasParticles())
        m_liveTypes.push_back(type);
    type->Emit(std::move(particle));
}

void CPParticlesManager::Update() {
    CPRender* render = CPRender::GetInstance();
    CPRef<CPRenderBlock> block = render ? render->GetRenderBlock() : nullptr;
    m_isWalking = true;
    size_t kept = 0;
    // By index: updates may append types to the list, and those are walked too.
    for (size_t i = 0; i < m_liveTypes.size() && !m_isResetRequested; ++i) {
        // Held by value because the type's Update may append to the list and reallocate it, which
        // would leave a reference dangling.
        CPRef<CPParticleRenderObject> type = m_liveTypes[i];
        type->Update();
        if (!type->HasParticles())
            continue;
        if (block)
            block->AddParticleObject(type);
        // kept never exceeds i, so compacting in place never overwrites an entry not yet walked.
        m_liveTypes[kept++] = type;
    }
    m_isWalking = false;
    // A reset asked for during the walk ended it early; the list is emptied now that no index into
    // it is in use.
    if (m_isResetRequested) {
        m_isResetRequested = false;
        m_liveTypes.clear();
        return;
    }
    m_liveTypes.resize(kept);
}

void CPParticlesManager::Reset() {
    for (auto& [name, type] : m_types)
        type->Clear();
    // A reset from inside a walk empties the list once the walk has ended.
    if (m_isWalking)
        m_isResetRequested = true;
    else
        m_liveTypes.clear();
}

void CPParticlesManager::AddFlameSystem(const CPRef<CPParticleSystem>& system) { m_flameSystems.push_back(system); }

CPRef<CPParticleSystem> CPParticlesManager::CloneFlame(int index) const {
    if (index < 0 || index >= GetFlameCount() || !m_flameSystems[index])
        return nullptr;
    CPRef<CPTask> clone = m_flameSystems[index]->Clone();
    // The dynamic_cast yields null when the clone is not a CPParticleSystem.
    return CPRef<CPParticleSystem>(dynamic_cast<CPParticleSystem*>(clone.Get()));
}
