#pragma once
#include <string>

#include "Core/Base/PTask.h"
#include "Platform/Gfx/GfxTypes.h"

// The set-up arithmetic of the video players, kept apart from any decoding.

// Where the film's picture goes in the window: scaled by min(window width / film width, window
// height / film height) to (w x scale + 0.5, h x scale + 0.5) truncated, and centred with
// integer halves. A film or window without a size gives an empty rectangle at the origin.
RECT VideoPictureRect(int windowWidth, int windowHeight, int filmWidth, int filmHeight);
// A side of the texture a film of that side is decoded into: the smallest power of two
// strictly greater than it, at least 2 (512 gives 1024, 640 gives 1024).
UINT VideoTextureSide(int filmSide);
// X8R8G8B8 with the setting `screenBPP` at 32, otherwise R5G6B5.
D3DFORMAT VideoTextureFormat(int screenBPP);
// The film's sound volume in hundredths of a decibel for a volume v from 0 to 1: the sounds'
// law, -7000 x (1 - v)^4 in single precision, truncated toward zero.
LONG VideoVolume(float volume);

// The first video player: a task that would decode "Data\Video\<name>" into the texture
// "video" and play its sound unless told not to. This build has no video playback: nothing
// creates a player (g_videoPlayer stays null, so the video script functions do nothing), and
// a player that is made plays no film and has no per-frame work.
class CPVideoPlayer : public CPTask {
public:
    CPVideoPlayer() = default;

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPVideoPlayer"; }
    void Update() override {}
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }

    // Opens no film: writes a line saying so to the log and returns false.
    bool Play(const std::string& name, bool isNoSound);
    bool IsNoSound() const { return m_isNoSound; }
    // The byte the video script functions set before adding the player as a task.
    BYTE GetFlag() const { return m_flag; }
    void SetFlag(BYTE flag) { m_flag = flag; }

private:
    bool m_isNoSound = false;
    BYTE m_flag = 0;
};

// Never set: no video player exists in this build.
extern CPVideoPlayer* g_videoPlayer;
