#pragma once
#include <cstddef>
#include <string>

#include "Weapons/PShot.h"

// A spray of sparks handed to the particle manager at launch, in a cone about the launch
// direction (its length does not matter); the shot itself ends at once.
//
// Parameters: 0 the particle type; 1 the number of sparks (none when 0 or less); 2 their size;
// 3 their speed; 4 the cone's half angle (degrees); 5 the streak flag (non-zero: set); 6 their
// lifetime (seconds); last the launch sound.
class CPSparksShot : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 7;

    explicit CPSparksShot(const std::string& weaponName) : CPShot(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float) override { return false; }
    // False for more sparks than MAX_PARTS.
    bool Init(const CPShotParameters& parameters) override;
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

private:
    std::string m_particleType;
    int m_count = 0;
    float m_size = 0.0f;
    float m_speed = 0.0f;
    float m_coneAngle = 0.0f;
    bool m_isStreak = false;
    float m_lifetime = 0.0f;
};
