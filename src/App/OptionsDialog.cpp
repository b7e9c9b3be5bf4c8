/*
 * Runs the options dialog: a list of the enumerated full-screen modes, bloom and motion-blur check
 * boxes, and a particles trackbar. On OK the choices are written into the global settings and
 * config.cfg is saved. OptionsDlgInit loads the file-local copies from g_bloom and g_blur, and
 * ApplyAndSave copies them back, so Cancel or the close box leaves the settings as they were. Each
 * list item carries its index into g_displayModes as item data, so a mode is found from the item
 * without relying on the item's position.
 */
#include "App/OptionsDialog.h"

#include <cstdio>
#include <vector>

#include "App/DialogPlacement.h"
#include "App/DisplayModes.h"
#include "Core/Base/PSettings.h"
#include "Platform/Dialog/DialogBox.h"

namespace {

// The settings the check boxes change until OK writes them back.
int s_bloomCopy = 0;
int s_blurCopy = 0;

const char* AspectTag(const SPDisplayMode& mode) {
    // Exact comparisons on purpose: 1366 x 768 is no 16:9 mode.
    const double aspect = static_cast<double>(mode.width) / static_cast<double>(mode.height);
    // Example: 1920 / 1080 rounds to the same double as 16.0 / 9.0 and is tagged (16:9); 1280 /
    // 800 gives 1.6 (16:10); 1024 / 768 gives (4:3).
    if (aspect == 16.0 / 9.0)
        return "(16:9)";
    if (aspect == 1.6)
        return "(16:10)";
    if (aspect == 4.0 / 3.0)
        return "(4:3)";
    return "";
}

void FillModeList(HWND dialog) {
    int selected = -1;
    for (std::size_t i = 0; i < g_displayModes.size(); ++i) {
        const SPDisplayMode& mode = g_displayModes[i];
        // The buffer holds three ints and the longest tag; snprintf truncates anything longer
        // instead of overrunning it.
        char text[96];
        std::snprintf(text, sizeof(text), "%d x %d x %d %s", mode.width, mode.height, mode.bitsPerPixel,
                      AspectTag(mode));
        const LRESULT item = SendDlgItemMessageA(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // The index CB_ADDSTRING returns is where the item actually went, which is the index
        // CB_SETITEMDATA needs.
        SendDlgItemMessageA(dialog, IDC_RESOLUTION, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
        // Only the first item equal to the current width, height and bits is selected; later
        // duplicates cannot take over.
        if (selected < 0 && mode.width == g_screenWidth && mode.height == g_screenHeight &&
            mode.bitsPerPixel == g_screenBPP)
            selected = static_cast<int>(item);
    }
    // With no item, selecting the first selects nothing.
    SendDlgItemMessageA(dialog, IDC_RESOLUTION, CB_SETCURSEL, selected < 0 ? 0 : static_cast<WPARAM>(selected), 0);
}

// The selected mode, or null when nothing is selected.
const SPDisplayMode* SelectedMode(HWND dialog) {
    const LRESULT item = SendDlgItemMessageA(dialog, IDC_RESOLUTION, CB_GETCURSEL, 0, 0);
    // CB_ERR means nothing is selected, for example when the list is empty.
    if (item == CB_ERR)
        return nullptr;
    const LRESULT index = SendDlgItemMessageA(dialog, IDC_RESOLUTION, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
    // Item data outside g_displayModes, including the -1 of a failed lookup, yields null instead
    // of an out-of-range read.
    if (index < 0 || static_cast<std::size_t>(index) >= g_displayModes.size())
        return nullptr;
    return &g_displayModes[static_cast<std::size_t>(index)];
}

void ApplyAndSave(HWND dialog) {
    // Without a selection, the screen size settings keep their values and are not made lasting.
    if (const SPDisplayMode* mode = SelectedMode(dialog)) {
        g_screenWidth = mode->width;
        g_screenHeight = mode->height;
        g_screenBPP = mode->bitsPerPixel;
        // The player's choice, written as it stands, also where it is the size this run took in
        // place of one the display cannot show.
        if (g_settings) {
            g_settings->MakeLasting("screenWidth");
            g_settings->MakeLasting("screenHeight");
        }
    }
    // Bloom, blur and particles are applied whether or not a mode was selected.
    g_bloom = s_bloomCopy;
    g_blur = s_blurCopy;
    // The trackbar position is read directly; OptionsDlgInit set its range to 5 to 25.
    g_psystems = static_cast<int>(SendDlgItemMessageA(dialog, IDC_PARTICLES, TBM_GETPOS, 0, 0));
    if (g_settings)
        g_settings->SaveConfig("config.cfg");
}

}

const SDialogTemplate& GetOptionsTemplate() {
    static const SDialogTemplate options = {
        "Options",
        186,
        141,
        DS_TITLE_BAR,
        {
            {-1, EDialogControl::GROUP_BOX, "Video", 7, 7, 172, 107, 0},
            // The label's two lines stand level with the list's top, and the frame below starts
            // two units lower with its bottom kept: a label box from 24 ended inside the frame
            // (at 38), and its second line ran into the frame's caption.
            {-1, EDialogControl::STATIC_TEXT, "Screen Resolution", 15, 22, 60, 16, 0},
            {IDC_RESOLUTION, EDialogControl::DROP_DOWN_LIST, nullptr, 79, 22, 92, 76, 0},
            {-1, EDialogControl::GROUP_BOX, "Special Effects", 15, 40, 157, 28, 0},
            {IDC_BLOOM, EDialogControl::CHECK_BOX, "Bloom", 20, 54, 35, 10, 0},
            {IDC_MOTION_BLUR, EDialogControl::CHECK_BOX, "Motion Blur", 111, 54, 53, 10, 0},
            {-1, EDialogControl::STATIC_TEXT, "Particles", 80, 72, 28, 8, 0},
            {IDC_PARTICLES, EDialogControl::TRACKBAR, nullptr, 42, 81, 100, 22, DCS_TICKS_TOP | DCS_AUTO_TICKS},
            {-1, EDialogControl::STATIC_TEXT, "few", 26, 88, 24, 8, 0},
            {-1, EDialogControl::STATIC_TEXT, "many", 143, 88, 18, 8, 0},
            {IDOK, EDialogControl::DEFAULT_BUTTON, "OK", 75, 121, 50, 14, 0},
            {IDCANCEL, EDialogControl::PUSH_BUTTON, "Cancel", 129, 121, 50, 14, 0},
        },
    };
    return options;
}

void OptionsDlgInit(HWND dialog) {
    s_bloomCopy = g_bloom;
    s_blurCopy = g_blur;
    // Motion blur is enabled only while bloom is on, the same rule the Bloom click handler keeps.
    CheckDlgButton(dialog, IDC_MOTION_BLUR, g_blur != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_BLOOM, g_bloom != 0 ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_MOTION_BLUR), g_bloom != 0);
    FillModeList(dialog);
    // MAKELONG puts the minimum 5 in the low word and the maximum 25 in the high word.
    SendDlgItemMessageA(dialog, IDC_PARTICLES, TBM_SETRANGE, TRUE, MAKELONG(5, 25));
    // Page and line steps are both 1, so each key press moves the thumb by one position.
    SendDlgItemMessageA(dialog, IDC_PARTICLES, TBM_SETPAGESIZE, 0, 1);
    SendDlgItemMessageA(dialog, IDC_PARTICLES, TBM_SETLINESIZE, 0, 1);
    SendDlgItemMessageA(dialog, IDC_PARTICLES, TBM_SETPOS, TRUE, g_psystems);
}

INT_PTR OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        OptionsDlgInit(dialog);
        CenterDialogOnScreen(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BLOOM:
            // The copy becomes 1 or 0. The motion-blur box is enabled or disabled with it but
            // keeps its own tick and copy, so turning bloom off does not clear blur.
            s_bloomCopy = IsDlgButtonChecked(dialog, IDC_BLOOM) == BST_CHECKED;
            EnableWindow(GetDlgItem(dialog, IDC_MOTION_BLUR), s_bloomCopy);
            return TRUE;
        case IDC_MOTION_BLUR:
            s_blurCopy = IsDlgButtonChecked(dialog, IDC_MOTION_BLUR) == BST_CHECKED;
            return TRUE;
        case IDOK:
            // The settings are written before the dialog ends, so the launcher sees the new values
            // as soon as the options dialog returns.
            ApplyAndSave(dialog);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndDialog(dialog, OPTIONS_CLOSED);
        return TRUE;
    default:
        return FALSE;
    }
}
