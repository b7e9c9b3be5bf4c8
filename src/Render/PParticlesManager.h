#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Base/PLog.h"
#include "Core/Base/PRef.h"
#include "Core/Base/PTask.h"
#include "Render/PParticleTables.h"

class CPParticleRenderObject;
class CPParticleSystem;
struct CPParticleEmission;

// The task that owns every particle of the game. A singleton: the constructor stores it for
// GetInstance, the destructor clears it. At its start it reads the particle tables and makes
// one particle type per line of the particle and spot tables and the flame systems; game code
// and particle systems hand it emission requests; once per frame it advances every type that
// has particles and queues it for drawing.
//
// The live list holds the types that have particles, in the order they became live. Emissions
// may arrive while Update walks that list (next stages, callbacks): a type that becomes live
// then is appended and still updated and queued in the same walk.
class CPParticlesManager : public CPTask {
public:
    CPParticlesManager();
    // Releases every type, description and flame system and clears the singleton.
    ~CPParticlesManager() override;
    CPParticlesManager(const CPParticlesManager&) = delete;
    CPParticlesManager& operator=(const CPParticlesManager&) = delete;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPParticlesManager"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }
    // Reads the particle tables (CPParticleTables::Load), makes a particle type for every
    // line read from the particle and spot tables (with its material from the material library
    // when one exists), and, when every table was read, one flame system per line of the
    // flames table, without owner, with the line's interval, duration and damage; then the
    // task's start. False when already running (nothing is read again), or when a table cannot
    // be loaded: the tables and types read before it stay, and no flame system is made.
    bool Start() override;
    // Updates each live type in order and queues those that still have particles in the
    // renderer's render block; the others leave the live list.
    void Update() override;

    static CPParticlesManager* GetInstance();

    // One particle from the request, which stays the caller's: "derbis" particles take a random
    // whole-degree rotation; a type name that is not a particle type drops the request with its
    // next stages.
    void Emit(const CPParticleEmission& request);
    // Drops every particle of every type and empties the live list.
    void Reset();

    // Adds a type under the name, replacing one of that name (Start makes them from the tables).
    void AddType(const std::string& name, const CPRef<CPParticleRenderObject>& type);
    // Null when none.
    CPParticleRenderObject* FindType(const std::string& name) const;
    const std::vector<CPRef<CPParticleRenderObject>>& GetLiveTypes() const { return m_liveTypes; }

    // Appends a flame system; its position becomes its flame index.
    void AddFlameSystem(const CPRef<CPParticleSystem>& system);
    int GetFlameCount() const { return static_cast<int>(m_flameSystems.size()); }
    // A clone of the flame system at the index, not running; null for an index out of range.
    CPRef<CPParticleSystem> CloneFlame(int index) const;

    // The tables Start read: particle systems find their emitter stages here.
    CPParticleTables& GetTables() { return m_tables; }
    // The stage of that name; null, reported once, when particlesystems.dat has none.
    CPParticleSystemDesc* FindSystem(const std::string& name);

private:
    void MakeTypes();

    std::vector<CPRef<CPParticleSystem>> m_flameSystems;
    std::unordered_map<std::string, CPRef<CPParticleRenderObject>> m_types;
    std::vector<CPRef<CPParticleRenderObject>> m_liveTypes;
    CPParticleTables m_tables;
    CPMissingNames m_missingTypes{"Render", "particle type", "Data\\particles.dat"};
    CPMissingNames m_missingSystems{"Render", "particle system", "Data\\particlesystems.dat"};
    bool m_isWalking = false;
    bool m_isResetRequested = false;
};
