#pragma once
#include <string>
#include <vector>

#include "Core/PRef.h"
#include "Core/PTask.h"

class CPParticleSystem;

// The task that owns every particle of the game. A singleton: the constructor stores it for
// GetInstance, the destructor clears it. So far it keeps the flame systems, one per line of the
// flames table, whose position is the flame index of the game objects.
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

    static CPParticlesManager* GetInstance();

    // Appends a flame system; its position becomes its flame index.
    void AddFlameSystem(const CPRef<CPParticleSystem>& system);
    int GetFlameCount() const { return static_cast<int>(m_flameSystems.size()); }
    // A clone of the flame system at the index, not running; null for an index out of range.
    CPRef<CPParticleSystem> CloneFlame(int index) const;

private:
    std::vector<CPRef<CPParticleSystem>> m_flameSystems;
};
