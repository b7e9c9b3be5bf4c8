#include "App/MainWindow.h"

#include <cstdio>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Platform/Window/MessageQueue.h"
#include "Platform/Window/SysWindow.h"
#include "Render/PRender.h"
#include "Script/Host/PScriptManager.h"

bool g_exiting = false;

namespace {

// Set by the first close or destroy request; cleared when a new main window is made.
bool s_isClosing = false;

// A null reference before the timer exists; the kernel then does nothing.
CPRef<CPTask> FrameTimer() {
    return CPRef<CPTask>(g_globalTimer);
}

// Whether the reset succeeds is the renderer's concern: a device left lost skips its frames
// until the next reset.
void ResetDevice() {
    if (CPRender* renderer = CPRender::GetInstance())
        renderer->ResetDevice();
}

void Pause() {
    if (g_taskKernel)
        g_taskKernel->SuspendTask(FrameTimer());
    g_appActive = false;
}

void ResumeTimer() {
    if (g_taskKernel)
        g_taskKernel->ResumeTask(FrameTimer());
}

void OnSize(WPARAM sizeType) {
    if (sizeType == SIZE_MINIMIZED || sizeType == SIZE_MAXHIDE) {
        Pause();
        return;
    }
    ResetDevice();
    ResumeTimer();
    g_appActive = true;
}

void OnActivate(WPARAM wParam) {
    if (g_exiting || g_fullScreen == 0)
        return;
    // Only a plain activation of a window that is not minimised counts: a click activation
    // leaves the game paused until the next plain one.
    if (wParam != WA_ACTIVE) {
        Pause();
        return;
    }
    ResumeTimer();
    ResetDevice();
    g_appActive = true;
}

}

HRESULT CreateMainWindow(void*, int showCommand, HWND* window, bool isWindowed, int clientWidth,
                         int clientHeight, const char* caption) {
    SWindowDesc desc;
    desc.caption = caption;
    desc.clientWidth = clientWidth;
    desc.clientHeight = clientHeight;
    desc.isWindowed = isWindowed;
    desc.procedure = MainWndProc;
    HWND created = CreateSysWindow(desc);
    if (!created) {
        LogWarning("App", "the main window (%dx%d) cannot be created", clientWidth, clientHeight);
        return E_FAIL;
    }
    s_isClosing = false;
    ShowWindow(created, showCommand);
    if (window)
        *window = created;
    return S_OK;
}

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        // No default processing: the window stays until the process ends.
        s_isClosing = true;
        PostQuitMessage(0);
        if (g_taskKernel)
            g_taskKernel->KillAllTasks();
        return 0;
    case WM_SIZE:
        if (!s_isClosing)
            OnSize(wParam);
        break;
    case WM_ACTIVATE:
        if (!s_isClosing)
            OnActivate(wParam);
        break;
    case WM_SETCURSOR:
        ShowSysCursor(false);
        return TRUE;
    case WM_CHAR:
        if (g_scriptManager) {
            char code[16];
            std::snprintf(code, sizeof(code), "%u", static_cast<unsigned>(wParam));
            g_scriptManager->SendCommandByCategory("interface", "key", code);
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool IsMainWindowClosing() {
    return s_isClosing;
}
