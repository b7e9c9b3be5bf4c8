#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Gfx/GfxTypes.h"
#include "Render/PSprite.h"
#include "Weapons/PShot.h"

// A short animated fireball: a stack of sprites playing an animation atlas along the line of
// sight, a glow sprite and a point light that fade within 0.4 seconds, two bursts of particles,
// debris weapons thrown in random directions and a blast that sets the objects within 1.5 R on
// fire, pushes their bodies and damages them. It ends after its animation has played once.
// The player's car catches fire like anything else but is never pushed or damaged by a blast.
// The quiet variant ("s_explosion1") sets nothing on fire and damages silently (its launch
// sound still plays).
//
// Parameters: 0 the fireball atlas texture; 1 the debris weapons, separated by ","; 2 a text,
// kept but not used; 3 the debris speed; 4 the blast's impulse factor; 5 its damage factor;
// 6 and 7 the atlas's columns and rows (an empty atlas ends the explosion at once); 8 the
// animation speed (frames per second, above 0 for a non-empty atlas); 9 the radius R; 10 the
// number of fireball sprites; 11 the size step (sprite i has size R - i x step); 12 the height
// step (sprite i sits at i x step); 13 the light colour "r,g,b"; 14 and 15 the particle type and
// count of burst A; 16 and 17 those of burst B; 18 the glow particle type; last the sound.
class CPSExplosionShot : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 19;
    // Seconds the light and the glow shine.
    static constexpr float GLOW_TIME = 0.4f;

    CPSExplosionShot(const std::string& weaponName, bool isQuiet) : CPShot(weaponName), m_isQuiet(isQuiet) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    // False for an animation speed not above 0 or not finite with a non-empty atlas (the
    // explosion would never end) or more sprites, cells or burst particles than MAX_PARTS.
    bool Init(const CPShotParameters& parameters) override;
    // Places the explosion, emits the bursts, fires the debris and runs the blast; the owner
    // and the target are not used.
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

    bool IsQuiet() const { return m_isQuiet; }
    float GetRadius() const { return m_radius; }
    int GetCurrentFrame() const { return m_currentFrame; }
    const std::vector<CPAtlasFrame>& GetFrames() const { return m_frames; }
    const D3DLIGHT9& GetLight() const { return m_light; }
    const std::vector<CPRef<CPSprite>>& GetFireballs() const { return m_fireballs; }
    CPSprite* GetGlow() const { return m_glow.Get(); }

protected:
    // The class's parameters from position first on (g_explosion's list is shifted by one).
    bool ReadParameters(const CPShotParameters& parameters, std::size_t first);
    void CopyExplosionFrom(const CPSExplosionShot& source);
    // Applies the blast to the objects within 1.5 R of the centre.
    void Blast(const D3DXVECTOR3& centre);

private:
    void EmitBursts(const D3DXVECTOR3& centre);

    bool m_isQuiet;
    std::vector<std::string> m_debrisWeapons;
    std::string m_text;
    float m_debrisSpeed = 0.0f;
    float m_impulseFactor = 0.0f;
    float m_damageFactor = 0.0f;
    float m_animationSpeed = 0.0f;
    float m_radius = 0.0f;
    int m_fireballCount = 0;
    float m_sizeStep = 0.0f;
    float m_heightStep = 0.0f;
    std::string m_burstAType;
    int m_burstACount = 0;
    std::string m_burstBType;
    int m_burstBCount = 0;
    std::string m_glowType;
    std::vector<CPAtlasFrame> m_frames;
    int m_currentFrame = 0;
    float m_elapsed = 0.0f;
    D3DLIGHT9 m_light{};
    D3DCOLORVALUE m_baseColour = D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
    std::vector<CPRef<CPSprite>> m_fireballs;
    CPRef<CPSprite> m_glow;
    CPRef<CPGameObject> m_glowObject;
};
