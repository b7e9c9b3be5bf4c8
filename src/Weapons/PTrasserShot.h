#pragma once
#include <cstddef>
#include <string>

#include "Weapons/PBeamShot.h"

// The tracer: a beam (CPBeamShot) whose tail follows at a fifth of the head's speed and whose
// hit pushes the hit body along the flight by the impulse parameter.
class CPTrasserShot : public CPBeamShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 9;

    explicit CPTrasserShot(const std::string& weaponName) : CPBeamShot(weaponName, {0.2f, 0.0f, true}) {}
    int GetSize() const override { return sizeof(*this); }
    CPRef<CPShot> Clone() override;
};
