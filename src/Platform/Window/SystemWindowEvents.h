#pragma once
// Private to the window layer: what it needs of the window system beneath SDL. SDL reports no
// event when another program destroys one of our windows (an X client may destroy any window);
// the window system's own events, which SDL hands on when asked, do.
#include <SDL2/SDL.h>

// The window system's id of the window; 0 when it has none known here (the offscreen driver).
unsigned long GetSystemWindowId(SDL_Window* window);

// Makes SDL hand on the window system's own events (SDL_SYSWMEVENT) from now on.
void EnableSystemWindowEvents();

// The id of the window that the window-system event says was destroyed; 0 for any other event.
unsigned long GetDestroyedSystemWindow(const SDL_SysWMEvent& event);
