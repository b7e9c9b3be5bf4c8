#pragma once
// What a run of the application leaves to the end of the process: the tests take it down
// themselves, in the order the process would.
#include "Core/PSettings.h"
#include "Core/PTaskKernel.h"
#include "Interface/PFontManager.h"
#include "Level/PGameData.h"
#include "Render/PAnimationCache.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRenderObjectLibrary.h"
#include "Script/PScriptManager.h"
#include "Sound/NAudio.h"

namespace apptest {

// Deletes the singletons a run leaves behind.
inline void DeleteRunSingletons() {
    delete g_fontManager;
    delete g_scriptManager;
    delete CPGameData::GetInstance();
    delete g_renderObjectLibrary;
    delete g_animationCache;
    delete g_audio;
    delete g_materialLibrary;
    delete g_taskKernel;
    delete g_settings;
}

}  // namespace apptest
