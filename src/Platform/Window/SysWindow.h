#pragma once
#include "Platform/Window/WindowTypes.h"

// The game's top-level window over the host window system (SDL2). The window is OpenGL-capable:
// the graphics layer creates its device on the handle, and the input layer binds to it. Its
// messages reach the window procedure through the message queue (Platform/Window/MessageQueue.h).
// Main thread only.

struct SWindowDesc {
    // The title; the same text names the window class the procedure belongs to.
    const char* caption = "";
    // The client area in pixels, both at least 1.
    int clientWidth = 0;
    int clientHeight = 0;
    // Windowed: a decorated, resizable window. Otherwise a borderless popup; the graphics device
    // switches it to full screen when it is created in full-screen mode.
    bool isWindowed = true;
    // Receives every message of the window; required.
    WNDPROC procedure = nullptr;
};

// Creates the window, hidden, centred on the primary display, with the given client size, and
// hides the pointer over it. Starts the video system on first use (SDL_VIDEODRIVER=offscreen
// runs it without a display). Null, with a diagnostic line, when the description is invalid or
// the video system or the window cannot be made.
HWND CreateSysWindow(const SWindowDesc& desc);
// Destroys the window and drops its waiting messages. The game itself never destroys its window
// (it goes with the process); tests and tools do.
void DestroySysWindow(HWND window);

// Applies a show command (SW_HIDE, SW_SHOWMINIMIZED and SW_MINIMIZE, SW_SHOWMAXIMIZED, any other
// shows the window normally), then hands the messages this caused (the first WM_SIZE, an
// activation) to the window procedure before returning, as a window system delivers the
// messages of showing a window. Unknown windows: nothing.
void ShowWindow(HWND window, int showCommand);

// The current client size; false (outputs untouched) for an unknown window.
bool GetClientSize(HWND window, int* width, int* height);

// Shows or hides the pointer while it is over the game's windows.
void ShowSysCursor(bool isVisible);
