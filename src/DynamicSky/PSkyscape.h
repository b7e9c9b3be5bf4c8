#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DynamicSky/PCloudTypeList.h"
#include "DynamicSky/PVolumeCloud.h"
#include "DynamicSky/SkyKeyframe.h"
#include "DynamicSky/VertexObject.h"
#include "Render/PSkyBase.h"

class CPCloudSet;
class CPSkyFile;
class CPSkyQuad;

// The sky of the current level, made by the renderer through CPSkyBase::s_factory. It is itself
// the sky dome and owns the rest: the keyframes of its skyscape file, the sky quads (quad 0 is the
// sun), the cloud sets, the cloud types and the volume cloud. Each Render works out the sky's
// colours, sets the fog, the ambient colour and the level's sun light from them, recolours and
// draws the dome, places and draws the sky quads and clears the depth buffer for the level.
//
// The animation runs with a step of 0: the sky keeps its start keyframe for the whole level, and
// only the cloud type changes, on the frame time times the sky's speed.
//
// Static state: after the renderer's prewarm (ten updates, then SetStartFlags(1, 0)) the next
// update computes the dome colours, the ambient colour, the sun light and g_sunPosition once
// more and sets staticDone; later updates leave them as they are and only set the fog, draw the
// dome and the quads, clear the depth and run the keyframe and cloud-type logic.
//
// A sky without a keyframe or without a cloud type (an unreadable or broken file) draws nothing
// and leaves fog, ambient and light alone.
class CPSkyscape : public VertexObject, public CPSkyBase {
public:
    // Loaded in every case as the dome's second effect, which is never drawn with.
    static constexpr const char* SECOND_EFFECT_PATH = "data/effects/skyscape_light.fx";
    // What the fade, every keyframe value and the keyframe timer advance by in each update: the
    // sky shows its start keyframe for the whole level.
    static constexpr float ANIMATION_STEP = 0.0f;
    // The factor on the frame time for the cloud-type timer, until a file gives its own.
    static constexpr float DEFAULT_SPEED = 4.0f;

    // Also makes the volume cloud, which loads its texture and effect.
    CPSkyscape();
    ~CPSkyscape() override;

    // Makes the renderer create CPSkyscape objects for its levels; start-up calls it once.
    static void InstallFactory();

    // Reads "Data\Clouds\" + name and sets the sky up: the dome, its texture and effect, the
    // keyframes, the sky quads, the cloud sets and the cloud types; then the start keyframe and
    // the first cloud type. The second effect is loaded whatever happened. True when the sky can
    // draw. Refused (logged, nothing drawn): fewer than 2 gradient stops, no keyframe, no type.
    // A speed that is not a finite number from 0 up is refused (logged) and DEFAULT_SPEED used:
    // the cloud-type timer would otherwise never reach the type's end.
    bool Load(const std::string& name) override;
    // staticSky = first, staticDone = second (not 0).
    void SetStartFlags(int first, int second) override;
    // The per-frame update and drawing; frameTime in seconds. The renderer has switched fog off
    // and set the world to identity and the level camera's sky view and projection.
    void Render(float frameTime) override;

    // The dome of segments/4 + 1 rings of segments + 1 vertices, uploaded. segments 0 or less,
    // or so many that the buffers cannot hold the dome (201 or more), give no geometry (logged).
    void BuildDome(float radius, int segments, float centreX, float centreY, float centreZ, float verticalScale);
    // Starts the move from keyframe keyframeIndex to the next (keyframe 0 after the last): the
    // current and overcast values, the rates, and each quad's effect and texture step.
    void StartKeyframe();
    // Makes the set of the current cloud type the shown one: the previous one is hidden.
    void SwitchCloudSet();

    bool IsUsable() const { return m_isUsable; }
    bool IsStaticSky() const { return m_staticSky; }
    bool IsStaticDone() const { return m_staticDone; }
    float GetSpeed() const { return m_speed; }
    float GetDomeRadius() const { return m_domeRadius; }
    int GetDomeSegments() const { return m_domeSegments; }
    float GetDomeVerticalScale() const { return m_domeVerticalScale; }
    const D3DXVECTOR3& GetDomeCentre() const { return m_domeCentre; }
    int GetStopCount() const { return m_stopCount; }
    int GetRingsPerBand() const { return m_ringsPerBand; }
    const std::vector<SkyKeyframe>& GetKeyframes() const { return m_keyframes; }
    const SkyKeyframe& GetRates() const { return m_rates; }
    const SkyKeyframe& GetCurrent() const { return m_current; }
    const SkyKeyframe& GetOvercast() const { return m_overcast; }
    int GetKeyframeIndex() const { return m_keyframeIndex; }
    const std::vector<std::unique_ptr<CPSkyQuad>>& GetSkyQuads() const { return m_skyQuads; }
    // Null when no set of that name is listed.
    CPCloudSet* FindCloudSet(const std::string& name) const;
    const CPCloudTypeList& GetCloudTypes() const { return m_cloudTypes; }
    const CloudType& GetCloudType() const { return m_cloudType; }
    int GetCloudTypeIndex() const { return m_cloudTypeIndex; }
    float GetCloudTimer() const { return m_cloudTimer; }
    float GetCloudDuration() const { return m_cloudDuration; }
    float GetFade() const { return m_fade; }
    bool IsFadingIn() const { return m_fadeIn; }
    // The previous and the current cloud set, in that order; an entry is null for a set name
    // that no set line lists.
    const std::vector<CPCloudSet*>& GetSetQueue() const { return m_setQueue; }
    const CPVolumeCloud& GetVolumeCloud() const { return m_volumeCloud; }

private:
    bool ReadSky(CPSkyFile& file);
    void ReadSkyQuad(CPSkyFile& file, const std::string& effect0, const std::string& effect1);
    bool IsFrozen() const { return m_staticSky && m_staticDone; }
    bool IsOvercast() const { return m_cloudType.overcast != 0; }
    // fade / fadeTime, the weight of the overcast colours; 0 for a type without a fade time.
    float FadeFraction() const;
    D3DXVECTOR3 Blend(const D3DXVECTOR3& current, const D3DXVECTOR3& overcast) const;
    D3DXVECTOR3 OvercastVariant(const D3DXVECTOR3& colour) const;
    void AnimateColours();
    void RecolourDome();
    void UpdateSkyQuads();
    float NewCloudDuration() const;
    // The index of the next cloud type drawn at random; -1 when no other type can be accepted.
    int DrawCloudType() const;
    void ChangeCloudType();

    bool m_isUsable = false;
    bool m_staticDone = false;
    bool m_staticSky = false;
    float m_domeRadius = 0.0f;
    int m_domeSegments = 0;
    float m_domeVerticalScale = 0.0f;
    D3DXVECTOR3 m_domeCentre{0.0f, 0.0f, 0.0f};
    std::vector<SkyKeyframe> m_keyframes;
    int m_stopCount = 0;
    int m_ringsPerBand = 0;
    SkyKeyframe m_rates;
    SkyKeyframe m_current;
    SkyKeyframe m_overcast;
    int m_keyframeIndex = 0;
    float m_keyframeTimer = 0.0f;
    float m_speed = DEFAULT_SPEED;
    std::vector<std::unique_ptr<CPSkyQuad>> m_skyQuads;
    std::map<std::string, std::unique_ptr<CPCloudSet>> m_cloudSets;
    CPCloudTypeList m_cloudTypes;
    CloudType m_cloudType;
    float m_cloudTimer = 0.0f;
    float m_cloudDuration = 0.0f;
    int m_cloudTypeIndex = 0;
    float m_fade = 0.0f;
    bool m_fadeIn = true;
    std::vector<CPCloudSet*> m_setQueue;
    CPVolumeCloud m_volumeCloud;
    // Each band's start colour and increment, kept so that recolouring allocates nothing.
    std::vector<D3DXVECTOR3> m_bandStarts;
    std::vector<D3DXVECTOR3> m_bandIncrements;
};
