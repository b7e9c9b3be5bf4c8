#pragma once
#include <string>

#include "Weapons/PRocketBase.h"

// The ballistic rocket: launched along a horizontal direction at an elevation, it flies a
// parabola whose height is counted from z = 0 (the launch height is not added), at twice the
// frame's time, testing each frame's stretch of its path with a ray. It ends where it hits or
// where its path comes down to height 0, firing its explosion weapon there.
//
// The launch direction is read as a horizontal direction (x, y) and the elevation in radians
// (z). Parameters: see CPRocketBase.
class CPRocketShot : public CPRocketBase {
public:
    explicit CPRocketShot(const std::string& weaponName) : CPRocketBase(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    // Keeps the horizontal direction (normalised) as the shot's direction; the target is not
    // used.
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

    float GetFlightTime() const { return m_flightTime; }

private:
    // The point of the path at flight time t, its height not clamped.
    D3DXVECTOR3 PathAt(float t) const;

    float m_flightTime = 0.0f;
    float m_horizontalSpeed = 0.0f;
    float m_verticalSpeed = 0.0f;
};
