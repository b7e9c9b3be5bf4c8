#pragma once
#include <string>

#include "Core/Base/PTask.h"
#include "Platform/Gfx/GfxTypes.h"

// The second video player: as the first (PAVIPlayer.h, whose set-up arithmetic it shares), into
// the texture "video1" and always with sound. Nothing creates it (g_videoPlayer1 stays null);
// it plays no film.
class CPVideoPlayer1 : public CPTask {
public:
    CPVideoPlayer1() = default;

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPVideoPlayer1"; }
    void Update() override {}
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }

    // Opens no film: writes a line saying so to the log and returns false.
    bool Play(const std::string& name);
    BYTE GetFlag() const { return m_flag; }
    void SetFlag(BYTE flag) { m_flag = flag; }

private:
    BYTE m_flag = 0;
};

// Never set: no video player exists in this build.
extern CPVideoPlayer1* g_videoPlayer1;
