#pragma once
#include "Platform/System/WinTypes.h"
#include "Platform/Window/WindowTypes.h"

// The game's one top-level window and its window procedure, which turns the few window messages
// the game cares about into task-kernel and script operations: closing ends the game,
// minimising (or, in full screen, losing the activation) pauses the frame clock, restoring
// resets the graphics device, typed characters go to the interface scripts, and the pointer is
// hidden over the window.

// Set by the program's entry point once the application's run has returned; from then on the
// window procedure ignores activation messages.
extern bool g_exiting;

// Creates the main window with MainWndProc as its procedure: caption text as title, a client
// area of clientWidth x clientHeight, a decorated resizable window when windowed and a borderless
// one otherwise (the graphics device makes it full screen), centred on the primary display, the
// pointer hidden over it. It is then shown with the show command (SW_ values); the messages
// showing causes reach MainWndProc before this returns. The instance handle is accepted for the
// caller's sake; the window system has no use for it. S_OK with the handle in *window; E_FAIL
// (and *window untouched) when the window cannot be made. A new window also ends the closing
// state of a previous one (see MainWndProc).
HRESULT CreateMainWindow(void* instance, int showCommand, HWND* window, bool isWindowed,
                         int clientWidth, int clientHeight, const char* caption);

// The main window's procedure:
// - WM_CLOSE, WM_DESTROY: PostQuitMessage(0), then CPTaskKernel::KillAllTasks; 0. Closing has
//   begun from then on, and size and activation messages change nothing: a restore between the
//   close and the quit message must not resume the frame timer, which would then be an active,
//   unflagged task and keep the main loop from ever ending.
// - WM_SIZE with SIZE_MINIMIZED or SIZE_MAXHIDE: the frame timer is suspended and g_appActive
//   cleared. Any other WM_SIZE: the renderer's device is reset (CPRender::ResetDevice), the
//   frame timer resumed, g_appActive set.
// - WM_ACTIVATE, in full screen (setting fullScreen not 0) while g_exiting is clear: wParam
//   exactly WA_ACTIVE resumes the frame timer, resets the device and sets g_appActive; anything
//   else (deactivation, a click activation, an activation while minimised) does what minimising
//   does. Windowed, or once exiting: nothing.
// - WM_SETCURSOR: hides the pointer; TRUE.
// - WM_CHAR: sends "key" with the character code printed with "%u" to the script category
//   "interface".
// Everything but WM_CLOSE, WM_DESTROY and WM_SETCURSOR then goes to DefWindowProcA. Before the
// frame timer, task kernel, renderer or script manager exist, their parts are skipped.
LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// True once the current main window has handled a close or destroy request: the quit message is
// then waiting or seen. A request handled before any task existed flagged nothing, so the
// start-up asks this just before the main loop and flags the tasks itself.
bool IsMainWindowClosing();
