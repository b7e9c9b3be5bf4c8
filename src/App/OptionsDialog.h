#pragma once
#include "Platform/Dialog/DialogTypes.h"

// The options dialog: the full-screen mode, bloom, motion blur and the amount of particle
// effects. Its OK saves config.cfg at once.

constexpr int IDD_OPTIONS = 105;
constexpr int IDC_RESOLUTION = 1004;
constexpr int IDC_BLOOM = 1009;
constexpr int IDC_PARTICLES = 1014;
constexpr int IDC_MOTION_BLUR = 1018;

// The options dialog's results besides IDOK and IDCANCEL: closed by its close box.
constexpr INT_PTR OPTIONS_CLOSED = 1002;

// Dialog 105, "Options": 186 x 141 dialog units, with a title bar and a close box.
const SDialogTemplate& GetOptionsTemplate();

// Fills the dialog from the settings: copies of bloom and blur, which the check boxes change;
// "Motion Blur" ticked when blur is not 0 and enabled only when bloom is not 0; "Bloom" ticked
// when bloom is not 0; one list item per entry of g_displayModes, "%d x %d x %d %s" (width,
// height, bits and "(16:9)", "(16:10)", "(4:3)" when width / height in double precision is
// exactly 16/9, 1.6 or 4/3, else nothing after the blank) with the entry's index as item data,
// the one matching screenWidth, screenHeight and screenBPP selected, else the first; the
// particles trackbar over 5 to 25 in steps of 1 at psystems.
void OptionsDlgInit(HWND dialog);

// The options dialog's procedure:
// - WM_INITDIALOG: OptionsDlgInit, the dialog centred on the screen; TRUE.
// - "Bloom" clicked: its state becomes the copy of bloom, and "Motion Blur" is enabled exactly
//   when it is ticked. "Motion Blur" clicked: its state becomes the copy of blur.
// - OK: screenWidth, screenHeight and screenBPP from the selected mode (kept as they were when
//   the list is empty: a size the run took for the display then stays out of the file, see
//   CPSettings::SetForThisRun; a mode chosen goes in), bloom and blur from the copies, psystems
//   from the trackbar; config.cfg saved; ends with IDOK. Cancel: ends with IDCANCEL. The close
//   request: ends with OPTIONS_CLOSED. Neither of the last two changes anything.
INT_PTR OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
