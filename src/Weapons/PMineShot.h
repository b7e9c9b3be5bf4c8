#pragma once
#include <cstddef>
#include <string>

#include "Level/Data/PShopCatalogue.h"
#include "Weapons/PShot.h"

// A mine thrown onto the track as a rigid body (the launch direction is the throw's impulse).
// It lies there for its lifetime and then, with the timer flag, goes off (its explosion weapon
// fires upward with the table's damage); without it simply vanishes. A creature coming within
// the trigger radius of its shop record would set it off at once, with the mine's launch value.
// Its model is the description named after its weapon name with ".rdf" appended.
//
// The shop record comes from the game data's mine catalogue under the weapon name; a name the
// catalogue lacks gives a zero record (trigger radius 0).
//
// Parameters: 0 the explosion weapon; 1 the lifetime (seconds); 2 "timer" or anything else;
// last the launch sound.
class CPMineShot : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 3;
    // The trigger radius's place among the record's stats.
    static constexpr std::size_t TRIGGER_RADIUS_STAT = 5;

    explicit CPMineShot(const std::string& weaponName) : CPShot(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    bool Init(const CPShotParameters& parameters) override;
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

    const CPMineInfo& GetRecord() const { return m_record; }
    bool HasTimer() const { return m_hasTimer; }

private:
    // Out of the simulation and inactive.
    void Remove();

    CPMineInfo m_record;
    std::string m_explosionWeapon;
    float m_lifetime = 0.0f;
    float m_age = 0.0f;
    bool m_hasTimer = false;
};
