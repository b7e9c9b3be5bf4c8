#pragma once
// Private to the window layer: the windows it made, what the message queue last reported of
// each, and the handle conversion. The public handle is SDL's window pointer, type-erased.
#include <functional>

#include <SDL2/SDL.h>

#include "Platform/Window/WindowTypes.h"

struct SWindowRecord {
    SDL_Window* window = nullptr;
    WNDPROC procedure = nullptr;
    // The window system's own id of the window (an X window), 0 when it has none (the
    // offscreen driver): what its destruction by another program is known by.
    unsigned long systemWindow = 0;
    // The last WM_SIZE made for the window: none yet, or its SIZE_ value and client size.
    bool hasReportedSize = false;
    WPARAM reportedSizeType = SIZE_RESTORED;
    int reportedWidth = 0;
    int reportedHeight = 0;
};

inline HWND ToWindowHandle(SDL_Window* window) { return reinterpret_cast<HWND>(window); }
inline SDL_Window* ToSdlWindow(HWND window) { return reinterpret_cast<SDL_Window*>(window); }

// Null when the window layer did not make that window (or destroyed it).
SWindowRecord* FindWindowRecord(HWND window);
SWindowRecord* FindWindowRecordById(Uint32 windowId);
void ForEachWindowRecord(const std::function<void(SWindowRecord&)>& visit);

// Message-queue work the window functions need.
void DropWindowMessages(HWND window);
// Translates every event SDL holds now and dispatches, at once, the messages made for this
// window; the other messages stay queued.
void DeliverPendingMessages(HWND window);
// While the layer has a window, SIGINT and SIGTERM ask the program to quit through the queue
// (see GetQuitSignal) instead of ending it; the handling the program had before comes back with
// the last window.
void WatchQuitSignals();
void UnwatchQuitSignals();
