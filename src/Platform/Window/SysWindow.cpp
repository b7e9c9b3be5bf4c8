#include "Platform/Window/SysWindow.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "Platform/Window/SdlWindowRecords.h"
#include "Platform/Window/SystemWindowEvents.h"

namespace {

std::vector<std::unique_ptr<SWindowRecord>>& Records() {
    static std::vector<std::unique_ptr<SWindowRecord>> records;
    return records;
}

// The layer cannot use the engine's log (it sits below it); its few diagnostics go to stderr.
void LogWindowError(const char* what) {
    std::fprintf(stderr, "Window: %s: %s\n", what, SDL_GetError());
}

}

SWindowRecord* FindWindowRecord(HWND window) {
    for (const std::unique_ptr<SWindowRecord>& record : Records())
        if (window && ToWindowHandle(record->window) == window)
            return record.get();
    return nullptr;
}

SWindowRecord* FindWindowRecordById(Uint32 windowId) {
    for (const std::unique_ptr<SWindowRecord>& record : Records())
        if (SDL_GetWindowID(record->window) == windowId)
            return record.get();
    return nullptr;
}

void ForEachWindowRecord(const std::function<void(SWindowRecord&)>& visit) {
    // A copy of the list: a procedure called from the visit may destroy a window.
    std::vector<SWindowRecord*> records;
    for (const std::unique_ptr<SWindowRecord>& record : Records())
        records.push_back(record.get());
    for (SWindowRecord* record : records)
        visit(*record);
}

HWND CreateSysWindow(const SWindowDesc& desc) {
    if (!desc.procedure || desc.clientWidth < 1 || desc.clientHeight < 1) {
        std::fprintf(stderr, "Window: invalid window description (%dx%d)\n", desc.clientWidth,
                     desc.clientHeight);
        return nullptr;
    }
    // Balanced by SDL_QuitSubSystem in DestroySysWindow; SDL counts the starts.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogWindowError("video system");
        return nullptr;
    }
    // The device draws the frame straight into the window when the window has the depth and
    // stencil buffer of the device's implicit one.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= desc.isWindowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS;
    SDL_Window* window = SDL_CreateWindow(desc.caption ? desc.caption : "", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, desc.clientWidth,
                                          desc.clientHeight, flags);
    if (!window) {
        LogWindowError("window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    auto record = std::make_unique<SWindowRecord>();
    record->window = window;
    record->procedure = desc.procedure;
    // Another program may destroy the window (an X client may destroy any window): only the
    // window system's own events tell, and the queue turns that into WM_DESTROY.
    record->systemWindow = GetSystemWindowId(window);
    if (record->systemWindow != 0)
        EnableSystemWindowEvents();
    Records().push_back(std::move(record));
    WatchQuitSignals();
    ShowSysCursor(false);
    return ToWindowHandle(window);
}

void DestroySysWindow(HWND window) {
    std::vector<std::unique_ptr<SWindowRecord>>& records = Records();
    const auto found = std::find_if(records.begin(), records.end(), [&](const auto& record) {
        return window && ToWindowHandle(record->window) == window;
    });
    if (found == records.end())
        return;
    DropWindowMessages(window);
    SDL_DestroyWindow((*found)->window);
    records.erase(found);
    if (records.empty())
        UnwatchQuitSignals();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void ShowWindow(HWND window, int showCommand) {
    SWindowRecord* record = FindWindowRecord(window);
    if (!record)
        return;
    switch (showCommand) {
    case SW_HIDE:
        SDL_HideWindow(record->window);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        SDL_ShowWindow(record->window);
        SDL_MinimizeWindow(record->window);
        break;
    case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(record->window);
        SDL_MaximizeWindow(record->window);
        break;
    default:
        SDL_ShowWindow(record->window);
        break;
    }
    DeliverPendingMessages(window);
}

bool GetClientSize(HWND window, int* width, int* height) {
    SWindowRecord* record = FindWindowRecord(window);
    if (!record)
        return false;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(record->window, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

void ShowSysCursor(bool isVisible) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(isVisible ? SDL_ENABLE : SDL_DISABLE);
}
