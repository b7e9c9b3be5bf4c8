#pragma once
#include "Platform/Dialog/DialogTypes.h"

// The launcher: a web view above four buttons that start the game in full screen or in a
// window, open the options dialog, or leave.

constexpr int IDD_LAUNCHER = 101;
constexpr int IDC_WEB_VIEW_FRAME = 1026;
constexpr int IDC_START_FULLSCREEN = 1000;
constexpr int IDC_OPTIONS = 1001;
constexpr int IDC_EXIT = 1002;
constexpr int IDC_START_WINDOWED = 1003;

// The launcher's results: either start button, or leaving.
constexpr INT_PTR LAUNCHER_START = 1000;
constexpr INT_PTR LAUNCHER_EXIT = 1002;

// Dialog 101: 443 x 331 dialog units, a bordered popup without a title bar, flat buttons.
const SDialogTemplate& GetLauncherTemplate();

// The launcher's procedure:
// - WM_INITDIALOG: the title "Quellrun", the dialog centred on the screen, a new web host in
//   g_webHost with its view embedded in the frame 1026; TRUE.
// - "Start in fullscreen mode" (1000): the setting fullScreen 1, ends with 1000. "Start in
//   windowed mode" (1003): fullScreen 0, ends with 1000. "Exit" (1002) and the close request:
//   ends with 1002. "Options" (1001): runs the options dialog over the launcher, which stays.
// - Anything else: not handled (FALSE).
INT_PTR LauncherDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the launcher modally with no parent, then closes the web view without saving and
// releases the web host (g_webHost is null again). LAUNCHER_START or LAUNCHER_EXIT; the latter
// also when the launcher cannot be shown (no display).
INT_PTR RunLauncher();
