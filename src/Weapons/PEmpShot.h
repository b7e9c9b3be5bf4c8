#pragma once
#include <cstddef>
#include <string>

#include "Platform/Gfx/GfxTypes.h"
#include "Weapons/PShot.h"

// An EMP blast: at launch it damages every object within its radius (radius - distance, times
// the damage factor; the scripts hear "damage"), plays its model's "exp" animation and lights
// the scene with a bright point light until its lifetime has passed.
//
// Parameters: 0 the model's description name (".rdf" appended); 1 the damage factor; 2 the
// light's colour "r,g,b" (each taken 20 times); 3 the radius; 4 the lifetime (seconds); last
// the launch sound.
class CPEmpShot : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 5;

    // Not static: the blast moves with each launch.
    explicit CPEmpShot(const std::string& weaponName);
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    bool Init(const CPShotParameters& parameters) override;
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

    const D3DLIGHT9& GetLight() const { return m_light; }
    float GetRadius() const { return m_radius; }

private:
    float m_damageFactor = 0.0f;
    D3DCOLORVALUE m_baseColour = D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
    D3DLIGHT9 m_light{};
    float m_age = 0.0f;
    float m_lifetime = 0.0f;
    float m_radius = 0.0f;
};
