/*
 * Implements the video players' set-up arithmetic as pure functions of their arguments, defines
 * g_videoPlayer and leaves it null, and gives the first player a Play that opens nothing.
 */
#include "Render/PAVIPlayer.h"

#include <cstdint>

#include "Core/Base/PLog.h"

CPVideoPlayer* g_videoPlayer = nullptr;

RECT VideoPictureRect(int windowWidth, int windowHeight, int filmWidth, int filmHeight) {
    RECT rect{0, 0, 0, 0};
    // A stream that reports no size, or a minimised window, has nothing to show.
    if (filmWidth <= 0 || filmHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return rect;
    const float scaleX = static_cast<float>(windowWidth) / static_cast<float>(filmWidth);
    const float scaleY = static_cast<float>(windowHeight) / static_cast<float>(filmHeight);
    // The smaller scale makes the whole film fit, with bars on the other axis: a window of 800 x
    // 600 and a film of 640 x 360 give scales 1.25 and 1.667, so 1.25, a picture of 800 x 450 and
    // the rectangle 0, 75, 800, 525.
    const float scale = scaleX < scaleY ? scaleX : scaleY;
    const LONG width = static_cast<LONG>(static_cast<float>(filmWidth) * scale + 0.5f);
    const LONG height = static_cast<LONG>(static_cast<float>(filmHeight) * scale + 0.5f);
    rect.left = (windowWidth - width) / 2;
    rect.top = (windowHeight - height) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

UINT VideoTextureSide(int filmSide) {
    std::uint64_t side = 2;
    // Doubling in 64 bits cannot overflow, and the cap keeps the result within UINT. A side of 640
    // goes 2, 4, ..., 512, 1024; a side of 0 or less gives 2.
    while (static_cast<std::int64_t>(side) <= filmSide && side < 0x80000000u)
        side *= 2;
    return static_cast<UINT>(side);
}

D3DFORMAT VideoTextureFormat(int screenBPP) { return screenBPP == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5; }

LONG VideoVolume(float volume) {
    const float quiet = 1.0f - volume;
    // A volume of 0.5 gives 0.5^4 = 0.0625, so -437.5, truncated to -437; 1 gives 0 and 0 gives
    // -7000.
    return static_cast<LONG>(-7000.0f * quiet * quiet * quiet * quiet);
}

bool CPVideoPlayer::Play(const std::string& name, bool isNoSound) {
    // Stored before the failure, so IsNoSound reports the last request.
    m_isNoSound = isNoSound;
    GetLog()->Printf(0, "CPVideoPlayer: %s not played: this build plays no video\n",
                     QuoteForLog("Data\\Video\\" + name).c_str());
    return false;
}
