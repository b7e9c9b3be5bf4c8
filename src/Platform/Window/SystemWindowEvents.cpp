/*
 * Finds the X11 window id of an SDL window and reads X11 DestroyNotify events, so the window layer
 * can tell when another program destroyed its window; with any other subsystem both give 0.
 */
#include "Platform/Window/SystemWindowEvents.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names in other headers.
#include <SDL2/SDL_syswm.h>

unsigned long GetSystemWindowId(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the caller's SDL version is filled in first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info))
        return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11)
        return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

void EnableSystemWindowEvents() {
    // SDL drops these events by default; once enabled they stay on for every window.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

unsigned long GetDestroyedSystemWindow(const SDL_SysWMEvent& event) {
    const SDL_SysWMmsg* message = event.msg;
    if (!message)
        return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify)
        return static_cast<unsigned long>(message->msg.x11.event.xdestroywindow.window);
#endif
    return 0;
}
