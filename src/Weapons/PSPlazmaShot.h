#pragma once
#include <cstddef>
#include <string>

#include "Weapons/PShot.h"

class CPLight;

// The plasma bolt: a textured square facing the camera that flies straight ahead carrying a
// point light, hurts what it hits and fires its impact weapon where it ends (at the hit, or
// after 150 units). The launch value is not used by the bolt itself: it is passed on to the
// impact weapon.
//
// The shot's launch position is the bolt's current position and its direction the flight
// direction; the square is the shot's mesh, built in world space every step, and the light is
// its child "light".
//
// Parameters: 0 the side ("enemy" or anything else); 1 the speed (units per second); 2 the
// damage; 3 the square's half size; 4 its texture; 5 its effect; 6 its material layer key;
// 7, 8, 9 the light's red, green and blue; 10 its range; 11 its linear attenuation; 12 the
// impact weapon; last the launch sound.
class CPSPlazmaShot : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 13;
    static constexpr float RANGE = 150.0f;
    // The push of a hit body is the flight direction times this.
    static constexpr float IMPULSE = 50.0f;

    explicit CPSPlazmaShot(const std::string& weaponName) : CPShot(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    bool Init(const CPShotParameters& parameters) override;
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

    float GetDistanceFlown() const { return m_distanceFlown; }
    CPRef<CPGameObject> GetLightObject() const { return m_lightObject; }

private:
    void ShapeSquare();

    bool m_isPlayerShot = true;
    float m_speed = 0.0f;
    float m_damage = 0.0f;
    float m_halfSize = 0.0f;
    std::string m_impactWeapon;
    float m_distanceFlown = 0.0f;
    CPRef<CPGameObject> m_lightObject;
};
