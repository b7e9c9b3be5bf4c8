#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Render/PSprite.h"
#include "Weapons/PShot.h"

// The plasma swarm: n animated glowing sprites on a sphere around the object that fired it
// (the launch's owner, which the shot rides on), closing in on its centre and turning from
// transparent to opaque over the shot's lifetime; when the time is up it fires its end weapon
// from its centre. Fired without an owner it ends at once and fires nothing.
//
// The launch position is read in the owner's frame; the direction, turned by the owner's
// world matrix, is the end weapon's direction.
//
// Parameters: 0 the lifetime (seconds, above 0); 1 the sphere's radius; 2 the number of
// sprites; 3 the material layer base (the sprites' layer key is this plus 20); 4 the sprites'
// texture; 5 their effect; 6 their size; 7 and 8 the columns and rows of the animation atlas
// (each at least 1); 9 the time of one animation frame (seconds, above 0); 10 the end weapon;
// last the launch sound.
class CPPlazmaShot : public CPShot {
public:
    static constexpr std::size_t PARAMETER_COUNT = 11;

    explicit CPPlazmaShot(const std::string& weaponName) : CPShot(weaponName) {}
    int GetSize() const override { return sizeof(*this); }

    CPRef<CPShot> Clone() override;
    bool Update(float seconds) override;
    // False for an atlas without cells, a lifetime or frame time not above 0, or more sprites
    // or atlas cells than MAX_PARTS.
    bool Init(const CPShotParameters& parameters) override;
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override;

    const std::vector<CPAtlasFrame>& GetFrames() const { return m_frames; }
    const std::vector<CPRef<CPSprite>>& GetSprites() const { return m_sprites; }
    CPRef<CPGameObject> GetAttachedObject() const { return m_attached; }

private:
    // A random point of the sphere, in the shot's frame.
    D3DXVECTOR3 RandomSpherePoint() const;

    float m_lifetime = 0.0f;
    float m_radius = 0.0f;
    int m_spriteCount = 0;
    float m_spriteSize = 0.0f;
    float m_frameTime = 0.0f;
    std::string m_endWeapon;
    std::vector<CPAtlasFrame> m_frames;
    std::vector<CPRef<CPSprite>> m_sprites;
    CPRef<CPGameObject> m_attached;
    float m_elapsed = 0.0f;
};
