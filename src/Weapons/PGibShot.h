#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Weapons/PDebrisShot.h"

// A debris piece that carries a particle system (its "psystem" child) while it flies, in the
// debris material (3).
//
// Parameters: 0 the model's description name (as it stands); 1 the particle system's emission
// interval (seconds); 2 its emitter names, separated by ","; 3 the lifetime (seconds).
class CPGibShot : public CPDebrisShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 4;

    explicit CPGibShot(const std::string& weaponName) : CPDebrisShot(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    bool Init(const CPShotParameters& parameters) override;
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

private:
    std::vector<std::string> m_emitters;
    float m_interval = 0.0f;
};
