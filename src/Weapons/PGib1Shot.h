#pragma once
#include <cstddef>
#include <string>

#include "Render/PParticleEmission.h"
#include "Weapons/PDebrisShot.h"

// A debris piece that leaves a trail of particles while it is above height 0, in the player
// car's physics material (1): its touch sets barrels off as the car's does. A piece launched
// lower than its own half height starts resting at half height + 0.01; the impulse still acts
// about the launch point.
//
// Parameters: 0 the model's description name (as it stands); 1 a number, kept but not used;
// 2 the trail particle type; 3 and 4 the trail's size and lifetime factors; 5 the trail
// interval (seconds); 6 the modulus of the trail particles' first velocity component (at
// least 1); 7 the lifetime (seconds).
class CPGib1Shot : public CPDebrisShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 8;

    explicit CPGib1Shot(const std::string& weaponName) : CPDebrisShot(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    // False for a modulus below 1.
    bool Init(const CPShotParameters& parameters) override;
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

private:
    float m_unused = 0.0f;
    std::string m_trailType;
    float m_sizeFactor = 0.0f;
    float m_lifetimeFactor = 0.0f;
    float m_trailInterval = 0.0f;
    int m_modulus = 1;
    float m_trailTimer = 0.0f;
};
