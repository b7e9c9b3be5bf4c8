#pragma once
#include <cstddef>
#include <string>

#include "Weapons/PShot.h"

struct CPRayQuery;

// A glowing strip from a tail to a head that faces the camera: the tracer, the gauss beam and
// the lightning. The head flies at the full speed; in the tracer and the gauss beam the tail
// follows at a fraction of it, and once the head has hit something or flown 150 units the
// beam fades: the tail catches up while the head's texture coordinate shrinks with the
// remaining length, and the beam ends when the tail reaches the head.
//
// The shot's launch position is the head and its direction the flight direction; the strip is
// the shot's mesh, built in world space every step.
//
// Parameters: 0 the side ("enemy" or anything else); 1 the head's speed (units per second);
// 2 the damage; 3 the strip's half width; 4 its texture; 5 its effect; 6 its material layer
// key (atoi); 7 the impact weapon fired where the beam ends; 8 (the tracer's and the
// lightning's) the impulse given to a hit body; last the launch sound, which may be the last
// of these as well.
class CPBeamShot : public CPShot {
public:
    static constexpr float RANGE = 150.0f;

    int GetSize() const override { return sizeof(*this); }
    bool Init(const CPShotParameters& parameters) override;
    // Head and tail at the position, flying; a value of 0 or more becomes the damage for good;
    // the strip spans its texture once. The target is not used.
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;
    // One step of flight or of fading over the seconds given; false once the tail has reached
    // the head.
    bool Update(float seconds) override;

    bool IsPlayerShot() const { return m_isPlayerShot; }
    bool IsFading() const { return m_isFading; }
    float GetDamage() const { return m_damage; }
    float GetHeadDistance() const { return m_headDistance; }
    float GetTailDistance() const { return m_tailDistance; }
    float GetReferenceLength() const { return m_referenceLength; }
    const D3DXVECTOR3& GetTailPosition() const { return m_tailPosition; }

protected:
    // How a kind of beam moves: the tail's share of the head's speed, how far beyond a hit
    // point the head ends, and whether a hit pushes the hit body.
    struct SBeamKind {
        float tailShare;
        float overshoot;
        bool hasImpulse;
    };

    CPBeamShot(const std::string& weaponName, const SBeamKind& kind) : CPShot(weaponName), m_kind(kind) {}
    void CopyBeamFrom(const CPBeamShot& source);
    // The strip from the tail to the head, facing the camera's eye.
    void RebuildStrip();
    void SetHeadU(float u);
    float GetSpeed() const { return m_speed; }
    const std::string& GetImpactWeapon() const { return m_impactWeapon; }
    float& HeadDistance() { return m_headDistance; }

private:
    // The head moves on by the step (its travel in this update), the tail by its share.
    void Fly(float step);
    void Hit(const CPRayQuery& query);
    bool Fade(float seconds);

    SBeamKind m_kind;
    bool m_isPlayerShot = true;
    float m_speed = 0.0f;
    float m_damage = 0.0f;
    float m_halfWidth = 0.0f;
    std::string m_impactWeapon;
    float m_impulse = 0.0f;
    float m_headDistance = 0.0f;
    float m_tailDistance = 0.0f;
    float m_referenceLength = 0.0f;
    D3DXVECTOR3 m_tailPosition{0.0f, 0.0f, 0.0f};
    bool m_isFading = false;
};
