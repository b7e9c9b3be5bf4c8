#pragma once
#include <string>

#include "Weapons/PShot.h"

// What the two physical debris pieces share ("gib" and "gib1"): a model with a physics
// description, thrown into the simulation by an impulse (the launch direction, its length
// mattering) and moved by its body until its lifetime has passed; then it leaves the
// simulation. Debris reads no launch sound. Clones set the particle flag of their physics data,
// so every piece that flies is the kit's rigid particle.
class CPDebrisShot : public CPShot {
public:
    int GetSize() const override { return sizeof(*this); }
    float GetLifetime() const { return m_lifetime; }
    float GetElapsed() const { return m_elapsed; }

protected:
    explicit CPDebrisShot(const std::string& weaponName) : CPShot(weaponName) {}

    // The base part of a clone: the shared shot part, the lifetime and the particle flag.
    void CopyDebrisFrom(CPDebrisShot& source);
    // Places the piece at the start point, activates it, gives it a body of the physics
    // material and the impulse at the launch point jittered by up to 0.1 on each axis.
    void Throw(const D3DXVECTOR3& start, const D3DXVECTOR3& launchPoint, const D3DXVECTOR3& impulse, int material);
    // True once the elapsed time has passed the lifetime: the piece is then deactivated and out
    // of the simulation.
    bool HasEnded();

    float m_lifetime = 0.0f;
    float m_elapsed = 0.0f;
};
