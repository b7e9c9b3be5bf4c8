#pragma once
#include <string>

#include "Weapons/PRocketBase.h"

// The homing rocket: flies straight ahead at its speed and turns toward a target, at most 3.5
// radians per second. An enemy rocket takes the player's car as its target at
// launch; a player's rocket searches the level's third object list, every frame, for the
// nearest object in the 90-degree wedge ahead of it (and pushes every object with a rigid
// body that the search passes up a little). It ends where it hits or after 100 units, firing
// its explosion weapon there.
//
// The shot's launch position is the rocket's current position and its direction the current
// heading (not normalised: the rocket moves by the heading's length times its step).
// Parameters: see CPRocketBase.
class CPSRocketShot : public CPRocketBase {
public:
    static constexpr float RANGE = 100.0f;

    explicit CPSRocketShot(const std::string& weaponName) : CPRocketBase(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    // The direction is kept as the heading; the target argument is not used.
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

    CPRef<CPGameObject> GetTarget() const { return m_target; }
    float GetDistanceFlown() const { return m_distanceFlown; }

private:
    void SearchTarget();
    void TurnToTarget(float seconds);

    float m_distanceFlown = 0.0f;
    float m_flightTime = 0.0f;
    CPRef<CPGameObject> m_target;
};
