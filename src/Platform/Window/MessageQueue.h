#pragma once
#include "Platform/Window/WindowTypes.h"

// The thread's window-message queue. Window-system events (SDL's event queue) are translated
// into window messages when the queue is read, one event at a time:
// - a close request of the window: WM_CLOSE; a quit request of the program (the last window
//   closed, SIGINT or SIGTERM while a window is open): WM_DESTROY to every window; the window
//   destroyed by another program: WM_DESTROY to it;
// - minimising: WM_SIZE with SIZE_MINIMIZED; being hidden: SIZE_MAXHIDE; being shown, restored,
//   maximised (SIZE_MAXIMIZED) or resized: SIZE_RESTORED, with the client size in lParam. A
//   WM_SIZE is only made when the state (hidden or shown) or the size differs from the last one
//   reported for the window, so one restore gives one message whatever events the window system
//   sends for it;
// - gaining the keyboard focus: WM_ACTIVATE with WA_CLICKACTIVE when a mouse button is down or a
//   button press for the window is waiting behind it, else WA_ACTIVE; losing it: WA_INACTIVE.
//   The high word of wParam is 1 while the window is minimised;
// - the pointer entering the window: WM_SETCURSOR;
// - typed text: one WM_CHAR per character of code 1 to 255 (characters beyond Latin-1 are
//   dropped); Backspace, Tab, Enter (either key) and Escape, also repeated, give WM_CHAR 8, 9, 13
//   and 27 unless Alt is held.
// Events that make no message are consumed; the input layer sees every event as it enters SDL's
// queue, so it loses none of them. Main thread only.

// True when a message is waiting; copies it to *message and, when remove is true, takes it from
// the queue. A posted quit (WM_QUIT, hwnd null, wParam the exit code) is returned before any
// other waiting message: once the game has asked to quit, none of the window's later input
// reaches it.
bool PeekMessageA(MSG* message, bool remove);

// Calls the procedure of the message's window; 0 for WM_QUIT and unknown windows.
LRESULT DispatchMessageA(const MSG* message);

// Queues a message behind the waiting ones; false for an unknown window.
bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Makes the next read of the queue return WM_QUIT with the exit code.
void PostQuitMessage(int exitCode);

// What the window system does with a message the procedure leaves to it: nothing here; 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The signal (SIGINT or SIGTERM) by which the program was asked to quit since the layer's first
// window opened, which the queue turned into WM_DESTROY; 0 when none came. A quit by signal is
// no end the user chose in the game. A second such signal ends the program at once.
int GetQuitSignal();
