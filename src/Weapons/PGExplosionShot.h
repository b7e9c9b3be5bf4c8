#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Weapons/PSExplosionShot.h"

// An explosion (CPSExplosionShot) with debris models: each model is a piece that leaves a
// "gib1" particle every 0.04 seconds. Fired through the weapons system the pieces stay at the
// explosion's centre (their velocity and spin are zero), so the particles rise from there.
//
// Parameters: 0 the debris models, separated by "," (".rdf" is appended to each); then the
// whole list of CPSExplosionShot, shifted by one.
class CPGExplosionShot : public CPSExplosionShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = CPSExplosionShot::PARAMETER_COUNT + 1;
    // Seconds between two particles of a piece.
    static constexpr float PARTICLE_INTERVAL = 0.04f;

    explicit CPGExplosionShot(const std::string& weaponName) : CPSExplosionShot(weaponName, false) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    bool Init(const CPShotParameters& parameters) override;

    struct SPiece {
        D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 angles{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 spin{0.0f, 0.0f, 0.0f};
    };
    const std::vector<SPiece>& GetPieces() const { return m_pieces; }

private:
    std::vector<SPiece> m_pieces;
    float m_particleTimer = 0.0f;
};
