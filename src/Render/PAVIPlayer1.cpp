/*
 * Defines the second player's global, left null, and a Play that only logs the quoted path and
 * fails.
 */
#include "Render/PAVIPlayer1.h"

#include "Core/Base/PLog.h"

CPVideoPlayer1* g_videoPlayer1 = nullptr;

bool CPVideoPlayer1::Play(const std::string& name) {
    GetLog()->Printf(0, "CPVideoPlayer1: %s not played: this build plays no video\n",
                     QuoteForLog("Data\\Video\\" + name).c_str());
    return false;
}
