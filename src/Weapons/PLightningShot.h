#pragma once
#include <cstddef>
#include <string>

#include "Weapons/PBeamShot.h"

// A crack of lightning that a script grows from its starting point, one step per call of
// Strike, until it strikes a car or reaches its greatest length. It is set up and launched
// like the tracer (CPBeamShot: the same parameters and strip), but its tail stays at the
// starting point, it never fades, and it tests only the cars (CPRaceState::RayHitsCar). It is
// not made from the weapon table and never pooled: the script that makes it keeps it.
class CPLightningShot : public CPBeamShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 9;
    // The head distance past which the lightning grows no more.
    static constexpr float GREATEST_LENGTH = 20.0f;

    explicit CPLightningShot(const std::string& weaponName) : CPBeamShot(weaponName, {0.2f, 0.0f, true}) {}
    int GetSize() const override { return sizeof(*this); }

    // Null: a lightning cannot be copied.
    CPRef<CPShot> Clone() override { return nullptr; }
    // Strike with a reference of its own; true while it gives 1.
    bool Update(float seconds) override;

    // One growth step of the seconds given (the world's time of the frame, which the scripts'
    // step hands it) at the head's speed. -1: the head distance has passed the greatest length
    // (nothing else happens). 0: a car is in the way; the impact weapon goes off at the head,
    // along the hit face's normal, and hit holds the car's script owner; the head stays where it
    // is. 1: grown by the step times the direction's length (the head distance counts the step
    // alone) and the strip rebuilt. hit changes only on 0.
    int Strike(float seconds, CPRef<CPGameObject>& hit);
};
