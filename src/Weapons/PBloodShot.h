#pragma once
#include <cstddef>
#include <string>

#include "Weapons/PShot.h"

// A splash of drops ("blood", "oil" and "alien" differ only by their parameters) handed to the
// particle manager at launch; the shot itself ends at once and has no sound. Each stream is a
// line of drops leading away from the launch point, up to 5 units long, the drops shrinking
// toward its far end (at most MAX_PARTS drops a stream); the streams fan out about the vertical axis around the launch direction
// (its length does not matter).
//
// Parameters: 0 the particle type; 1 a text, kept but not used; 2 the number of streams; 3 the
// smallest drop size; 4 the largest (above 0; also the largest step between two drops of a
// stream); 5 the spread of the streams (degrees, the fan's full width).
class CPBloodShot : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 6;

    explicit CPBloodShot(const std::string& weaponName) : CPShot(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float) override { return false; }
    // False for a largest size not above 0 (the drops would not advance) or more streams than
    // MAX_PARTS.
    bool Init(const CPShotParameters& parameters) override;
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

private:
    std::string m_particleType;
    std::string m_text;
    int m_streamCount = 0;
    float m_smallest = 0.0f;
    float m_largest = 0.0f;
    float m_spread = 0.0f;
};
