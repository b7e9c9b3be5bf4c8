#pragma once
#include <cstddef>
#include <string>

#include "Weapons/PBeamShot.h"

// The gauss beam: a beam (CPBeamShot) whose tail lags far behind, at a twentieth of the head's
// speed, whose head ends just beyond a hit point (0.01 units; the head distance counts the hit
// distance only) and which pushes nothing. It reads no impulse: its parameter 8, when given,
// is the launch sound.
class CPGaussShot : public CPBeamShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 8;

    explicit CPGaussShot(const std::string& weaponName) : CPBeamShot(weaponName, {0.05f, 0.01f, false}) {}
    int GetSize() const override { return sizeof(*this); }
    CPRef<CPShot> Clone() override;
};
