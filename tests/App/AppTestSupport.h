#pragma once
// What a run of the application leaves to the end of the process: the tests take it down
// themselves, in the order the process would.
#include "Core/Base/PObject.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Interface/PFontManager.h"
#include "Level/Data/PGameData.h"
#include "Platform/System/PathResolver.h"
#include "Platform/Window/SysWindow.h"
#include "Render/PAnimationCache.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/RenderTestSupport.h"
#include "Script/Host/PScriptManager.h"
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

// After a run in a window: the singletons, the scripts' objects, the window, the packs, the data
// root and the render settings, as the process would drop them.
inline void TearDownWindowedRun(HWND window) {
    DeleteRunSingletons();
    CollectGarbage();
    if (window)
        DestroySysWindow(window);
    UnmountPacks();
    SetPathRoot("");
    SRenderSettingsGuard::Defaults();
    g_appActive = true;
}

}  // namespace apptest
