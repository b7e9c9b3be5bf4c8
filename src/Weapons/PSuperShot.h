#pragma once
#include <cstddef>
#include <string>

#include "Weapons/PShot.h"

// The smart bomb's full-screen flash: a screen-sized quad drawn with "super.fx" whose grey level
// rises from black to white within 0.2 seconds, holds until 1 second and fades to black by
// 2 seconds. At launch it plays its sound from the sound table and tells the "main" scripts
// "say_super".
//
// Parameters: 0 the sound table's name of the flash's sound; last the launch sound.
class CPSuperShot : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 1;
    // The material layer of the flash: one of the renderer's shot layers.
    static constexpr int FLASH_LAYER = 197;

    explicit CPSuperShot(const std::string& weaponName) : CPShot(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    // Builds the quad at the screen's size of the moment.
    bool Init(const CPShotParameters& parameters) override;
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

    float GetLevel() const { return m_level; }
    int GetPhase() const { return m_phase; }

private:
    void SetFlashColour(D3DCOLOR colour);

    float m_time = 0.0f;
    int m_phase = 0;
    float m_level = 0.0f;
    std::string m_soundName;
};
