#pragma once
#include <cstddef>
#include <string>

#include "Render/PParticleEmission.h"
#include "Weapons/PShot.h"

struct CPRayQuery;

// What the ballistic and the homing rocket share: their parameters, the hit report and the
// trail of particles they leave behind.
//
// Parameters: 0 the model's description name; 1 the side ("enemy" or anything else); 2 the
// speed (units per second); 3 the damage; 4 the explosion weapon fired where the rocket ends;
// 5 the trail particle type; 6 its size; 7 its lifetime (seconds); 8 the trail interval
// (seconds of flight time between two trail particles, above 0); 9 the reach (the ballistic
// rocket's ray looks that far beyond each step; the homing rocket flies that far more every
// step, so its pace follows the frame rate); last the launch sound.
class CPRocketBase : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 10;

    int GetSize() const override { return sizeof(*this); }
    // False for a trail interval that is not above 0: the trail would never catch up.
    bool Init(const CPShotParameters& parameters) override;

    bool IsPlayerShot() const { return m_isPlayerShot; }
    float GetDamage() const { return m_damage; }

protected:
    explicit CPRocketBase(const std::string& weaponName) : CPShot(weaponName) {}

    // Copies the parameters into a clone.
    void CopyRocketFrom(const CPRocketBase& source);
    // A launch value of 0 or more becomes the damage for good.
    void TakeDamage(float value);
    // The hit object's script owner hears "shot" (its address, the hit object's, the damage)
    // when it has a script and starts bleeding; then the explosion goes off at the hit point.
    void ReportHit(const CPRayQuery& query);
    // One trail particle at the point.
    void EmitTrail(const D3DXVECTOR3& position);
    // Emits the trail particles due by the flight time, each at the point the function gives
    // for the trail time it is due at, and moves the trail time on. A trail that has fallen
    // more than MAX_PARTS particles behind (an interval too small for the float times) skips
    // to the flight time.
    template <class Place>
    void EmitTrailUntil(float flightTime, Place place);

    bool m_isPlayerShot = true;
    float m_speed = 0.0f;
    float m_damage = 0.0f;
    std::string m_explosionWeapon;
    float m_trailInterval = 0.0f;
    float m_reach = 0.0f;
    float m_trailTime = 0.0f;

private:
    // The trail's request, made once and reused for every particle.
    CPParticleEmission m_trail;
};

template <class Place>
void CPRocketBase::EmitTrailUntil(float flightTime, Place place) {
    int count = 0;
    while (flightTime - m_trailTime >= m_trailInterval) {
        if (++count > MAX_PARTS || !(m_trailTime + m_trailInterval > m_trailTime)) {
            m_trailTime = flightTime;
            return;
        }
        EmitTrail(place(m_trailTime));
        m_trailTime += m_trailInterval;
    }
}
