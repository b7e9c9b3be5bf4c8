#pragma once
#include <cstdint>

#include "Platform/System/WinTypes.h"

// The Win32 window-message names that the window layer keeps in its interface, so that the main
// window's procedure reads as a window procedure: handles, the message record, the messages the
// game handles and their parameter values.

// The opaque window handle. The graphics layer takes the same type as its device window; the
// alias repeats its declaration exactly, so both headers may be included together.
struct GfxWindow;
using HWND = GfxWindow*;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A window procedure: (window, message, first parameter, second parameter) -> result.
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

constexpr UINT WM_DESTROY = 0x0002;
// wParam: one of the SIZE_ values; lParam: the client width in the low word, the height in the
// high word.
constexpr UINT WM_SIZE = 0x0005;
// wParam: WA_ value in the low word, non-zero high word while the window is minimised.
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_CLOSE = 0x0010;
// Posted by PostQuitMessage; wParam is the exit code. Never dispatched to a window.
constexpr UINT WM_QUIT = 0x0012;
// Sent when the pointer enters the window; the procedure chooses the cursor.
constexpr UINT WM_SETCURSOR = 0x0020;
// wParam: the character code, one byte (Latin-1), control codes included.
constexpr UINT WM_CHAR = 0x0102;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXSHOW = 3;
constexpr WPARAM SIZE_MAXHIDE = 4;

constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// Show commands of ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWDEFAULT = 10;

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
