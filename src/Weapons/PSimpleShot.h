#pragma once
#include <string>

#include "Weapons/PShot.h"

// A bare model that stays where it was launched, turned along its direction, until the level
// drops every flying shot: its Update never ends it.
//
// Parameters: 0 the model's description name; 1 the side ("enemy" or anything else); 2 and 3
// numbers and 4 a text, kept but not used; last the launch sound.
class CPSimpleShot : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 5;

    explicit CPSimpleShot(const std::string& weaponName) : CPShot(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float) override { return true; }
    bool Init(const CPShotParameters& parameters) override;

    bool IsPlayerShot() const { return m_isPlayerShot; }

private:
    bool m_isPlayerShot = true;
    float m_first = 0.0f;
    float m_second = 0.0f;
    std::string m_text;
};
