/*
 * Runs the launcher dialog from an in-memory template. It embeds a web view in a frame, lets the
 * player choose full screen or a window or open the options dialog, and reports start or exit. The
 * one web host lives in g_webHost. ReleaseWebHost closes and frees it when the dialog initialises
 * and again after the dialog ends, so a host left from an earlier run is not kept alongside a new
 * one.
 */
#include "App/LauncherDialog.h"

#include "App/DialogPlacement.h"
#include "App/OptionsDialog.h"
#include "App/PWebHost.h"
#include "Core/Base/PSettings.h"
#include "Platform/Dialog/DialogBox.h"

namespace {

const char* const CAPTION = "Quellrun";

void ReleaseWebHost() {
    if (!g_webHost)
        return;
    g_webHost->CloseBrowser();
    g_webHost->Release();
    g_webHost = nullptr;
}

}

const SDialogTemplate& GetLauncherTemplate() {
    static const SDialogTemplate launcher = {
        "",
        443,
        331,
        0,
        {
            {IDC_WEB_VIEW_FRAME, EDialogControl::BLACK_FRAME, nullptr, 7, 7, 429, 298, 0},
            {IDC_START_FULLSCREEN, EDialogControl::PUSH_BUTTON, "Start in fullscreen mode", 7, 310, 90, 14, DCS_FLAT},
            {IDC_START_WINDOWED, EDialogControl::PUSH_BUTTON, "Start in windowed mode", 103, 310, 85, 14, DCS_FLAT},
            {IDC_OPTIONS, EDialogControl::PUSH_BUTTON, "Options", 250, 310, 68, 14, DCS_FLAT},
            {IDC_EXIT, EDialogControl::PUSH_BUTTON, "Exit", 373, 310, 63, 14, DCS_FLAT},
        },
    };
    return launcher;
}

INT_PTR LauncherDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, CAPTION);
        CenterDialogOnScreen(dialog);
        ReleaseWebHost();
        g_webHost = new CPWebHost();
        g_webHost->Embed(GetDlgItem(dialog, IDC_WEB_VIEW_FRAME));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_START_FULLSCREEN:
            g_fullScreen = 1;
            // Both start buttons end with the same result; the chosen mode travels only in
            // g_fullScreen.
            EndDialog(dialog, LAUNCHER_START);
            return TRUE;
        case IDC_START_WINDOWED:
            g_fullScreen = 0;
            EndDialog(dialog, LAUNCHER_START);
            return TRUE;
        case IDC_EXIT:
            EndDialog(dialog, LAUNCHER_EXIT);
            return TRUE;
        case IDC_OPTIONS:
            // The options dialog runs modally over the launcher; its result is ignored and the
            // launcher stays open.
            DialogBoxIndirectParamA(&GetOptionsTemplate(), dialog, OptionsDlgProc, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndDialog(dialog, LAUNCHER_EXIT);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR RunLauncher() {
    const INT_PTR result = DialogBoxIndirectParamA(&GetLauncherTemplate(), nullptr, LauncherDlgProc, 0);
    // The view outlives the dialog's windows until here, as the browser object did.
    ReleaseWebHost();
    // Any other result, including the failure value when the dialog cannot be shown, maps to
    // LAUNCHER_EXIT.
    return result == LAUNCHER_START ? LAUNCHER_START : LAUNCHER_EXIT;
}
