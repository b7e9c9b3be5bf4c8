#pragma once
#include <string>
#include <vector>

#include "Core/PRef.h"
#include "Core/PTask.h"
#include "Render/PParticleTables.h"

class CPParticleSystem;

// The task that owns every particle of the game. A singleton: the constructor stores it for
// GetInstance, the destructor clears it. So far it reads the particle tables at its start and
// keeps the flame systems, one per line of the flames table, whose position is the flame index
// of the game objects.
class CPParticlesManager : public CPTask {
public:
    CPParticlesManager();
    ~CPParticlesManager() override;
    CPParticlesManager(const CPParticlesManager&) = delete;
    CPParticlesManager& operator=(const CPParticlesManager&) = delete;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPParticlesManager"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }
    void Update() override {}
    // Reads the particle tables (CPParticleTables::Load) and makes one flame system per line of
    // the flames table, without owner, with the line's interval, duration and damage; then the
    // task's start. False when already running (nothing is read again), or when a table cannot
    // be loaded: the tables read before it stay, and no flame system is made.
    bool Start() override;

    static CPParticlesManager* GetInstance();

    // Appends a flame system; its position becomes its flame index.
    void AddFlameSystem(const CPRef<CPParticleSystem>& system);
    int GetFlameCount() const { return static_cast<int>(m_flameSystems.size()); }
    // A clone of the flame system at the index, not running; null for an index out of range.
    CPRef<CPParticleSystem> CloneFlame(int index) const;

    // The tables Start read: particle systems find their emitter stages here.
    CPParticleTables& GetTables() { return m_tables; }

private:
    CPParticleTables m_tables;
    std::vector<CPRef<CPParticleSystem>> m_flameSystems;
};
