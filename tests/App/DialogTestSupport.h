#pragma once
#include <string>

#include "App/DisplayModes.h"
#include "App/PWebHost.h"
#include "Core/Base/PSettings.h"
#include "Platform/Dialog/DialogRecorder.h"
#include "Platform/System/PathResolver.h"
#include "Support/TempDir.h"

// The launcher and options tests: a recording dialog host on a 1920 x 1080 screen, a temporary
// folder as the current one (config.cfg lands there), the settings object, and the settings the
// dialogs touch at their defaults, put back afterwards.
class CDialogTestSetup {
public:
    CDialogTestSetup() {
        SetPathRoot(m_folder.Path());
        Defaults();
        g_displayModes.clear();
        g_webViewUrl = DEFAULT_WEB_VIEW_URL;
    }
    ~CDialogTestSetup() {
        Defaults();
        g_displayModes.clear();
        g_webViewUrl = DEFAULT_WEB_VIEW_URL;
        SetPathRoot("");
    }

    static void Defaults() {
        g_screenWidth = 640;
        g_screenHeight = 480;
        g_screenBPP = 16;
        g_fullScreen = 0;
        g_bloom = 1;
        g_blur = 1;
        g_psystems = 25;
    }

    // config.cfg as written; empty when it was not.
    std::string Config() const { return m_folder.Read("config.cfg"); }

    CTempDir m_folder{"quellrun-dialogs"};
    CPSettings m_settings;
    CDialogRecorder m_recorder;
};
