#pragma once
#include <cstdint>
#include <vector>

#include "Platform/Window/WindowTypes.h"

// The Win32 names of dialog templates, dialog procedures and the control messages the game's
// dialogs use. Handles of dialogs and of their controls are HWNDs made by the dialog layer; the
// dialog functions accept no other windows.

using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;

// A dialog procedure: TRUE when it handled the message (WM_INITDIALOG: TRUE lets the system
// choose the focus), FALSE to leave it to the system.
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// lParam: the initialisation value given to DialogBoxIndirectParamA.
constexpr UINT WM_INITDIALOG = 0x0110;
// wParam: the control id in the low word, the notification code in the high word; lParam: the
// control's handle.
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_USER = 0x0400;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Notification codes of WM_COMMAND.
constexpr WORD BN_CLICKED = 0;
constexpr WORD CBN_SELCHANGE = 1;

// Buttons and check boxes.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// Drop-down lists. Item indices count from 0; CB_ERR for a bad index or no selection.
constexpr UINT CB_ADDSTRING = 0x0143;      // lParam: const char*; the new index
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;      // wParam: index; lParam: char* of CB_GETLBTEXTLEN + 1
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;      // wParam: index, -1 clears; the index or CB_ERR
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;    // wParam: index; lParam: the value
constexpr LRESULT CB_ERR = -1;

// Trackbars: a position within [min, max]; positions set outside are clamped.
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;         // wParam: redraw; lParam: the position
constexpr UINT TBM_SETRANGE = WM_USER + 6;       // wParam: redraw; lParam: MAKELONG(min, max)
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;    // wParam: one tick every so many positions
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;   // lParam: the size; the previous one
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

constexpr LPARAM MAKELONG(WORD low, WORD high) { return MAKELPARAM(low, high); }

// The kinds of control a template may hold.
enum class EDialogControl {
    STATIC_TEXT,      // a left-aligned label
    BLACK_FRAME,      // a black rectangle; other windows (a web view) can be placed in it
    GROUP_BOX,        // a labelled frame drawn around other controls
    PUSH_BUTTON,
    DEFAULT_BUTTON,   // the push button that Enter presses
    CHECK_BOX,        // ticks and clears itself when clicked
    DROP_DOWN_LIST,   // a list to choose one item from, each item with a value of its own
    TRACKBAR,         // a horizontal slider over a range of whole positions
};

// Style flags of controls.
constexpr DWORD DCS_FLAT = 0x1;          // push buttons: drawn flat
constexpr DWORD DCS_DISABLED = 0x2;      // starts disabled
constexpr DWORD DCS_TICKS_TOP = 0x4;     // trackbars: ticks above the slider
constexpr DWORD DCS_AUTO_TICKS = 0x8;    // trackbars: one tick per tick step over the range

// Style flags of dialogs.
constexpr DWORD DS_TITLE_BAR = 0x1;      // a caption with a close box; else a bordered popup

// Positions and sizes in dialog units: a horizontal unit is 1.5 pixels, a vertical one 1.625
// pixels (the units of an 8-point dialog font), each edge rounded to the nearest pixel.
struct SDialogItem {
    int id;                  // -1 for controls the procedure never addresses
    EDialogControl kind;
    const char* text;        // label, or null
    int x;
    int y;
    int width;
    int height;
    DWORD style;
};

struct SDialogTemplate {
    const char* title;       // may be replaced at run time with SetWindowTextA
    int width;               // the client area, in dialog units
    int height;
    DWORD style;
    std::vector<SDialogItem> items;   // in tab and drawing order: a group box before its contents
};
