#pragma once
#include <cstddef>
#include <string>

#include "Weapons/PShot.h"

// A pick-up lying on the track: it waits for its lifetime and, when the player's car comes
// within 2 units in the ground plane, applies its kind: "time" slows the race down for about
// 20 seconds of real time (the time scale and the sound pitch sink to 0.5 within 2 seconds,
// hold, and are back at 1 by the 20th), "money" adds 100, "armor" 50 health (up to the
// maximum), "super" a smart bomb (up to 3). Three weapons show its appearance, its expiry and
// its collection. Lying on the track it counts the world's time it is given; its "time" effect
// counts the frame's real time, on a slow machine too.
//
// Parameters: 0 the model's description name (".rdf" appended); 1 the appear weapon; 2 the
// expire weapon; 3 the pick-up weapon; 4 the lifetime (seconds); 5 the kind, "time", "money",
// "armor" or "super"; last the launch sound.
class CPBonusShot : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 6;
    enum EKind { KIND_TIME = 0, KIND_MONEY = 1, KIND_ARMOR = 2, KIND_SUPER = 3 };

    explicit CPBonusShot(const std::string& weaponName) : CPShot(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    // False for a kind other than the four.
    bool Init(const CPShotParameters& parameters) override;
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

    bool IsWaiting() const { return m_isWaiting; }
    float GetTimeFactor() const { return m_timeFactor; }
    int GetPhase() const { return m_phase; }
    int GetKind() const { return m_kind; }

private:
    bool UpdateWaiting(float seconds);
    // One frame of the "time" effect; false once it is over.
    bool UpdateTime();

    std::string m_appearWeapon;
    std::string m_expireWeapon;
    std::string m_pickUpWeapon;
    float m_lifetime = 0.0f;
    float m_age = 0.0f;
    bool m_isWaiting = false;
    int m_phase = 0;
    float m_timeFactor = 1.0f;
    int m_kind = KIND_TIME;
};
