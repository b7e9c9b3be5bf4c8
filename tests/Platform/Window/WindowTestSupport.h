/*
 * Lets window tests see what each window receives. The procedure records every message into one
 * list that SetUp clears. The fixture creates windows through CreateSysWindow and remembers them,
 * and on teardown destroys them and empties the queue, so no test sees another's windows or
 * messages.
 */
#pragma once
// Shared by the window-layer tests: a window on SDL's offscreen driver whose procedure records
// every message it is handed.
#include <cstdlib>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "Platform/Window/MessageQueue.h"
#include "Platform/Window/SysWindow.h"

namespace windowtest {

inline std::vector<MSG>& Dispatched() {
    // A function-local static, so one list serves every test and survives between them until SetUp
    // clears it.
    static std::vector<MSG> messages;
    return messages;
}

inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Dispatched().push_back(MSG{window, message, wParam, lParam});
    return 0;
}

inline SDL_Window* ToSdl(HWND window) {
    // Treats the handle as the SDL window pointer itself, which the tests rely on to query SDL.
    return reinterpret_cast<SDL_Window*>(window);
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps any driver already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Dispatched().clear();
    }

    void TearDown() override {
        for (HWND window : m_windows)
            DestroySysWindow(window);
        MSG message;
        while (PeekMessageA(&message, true)) {
        }
    }

    HWND MakeWindow(int width, int height, bool isWindowed = true) {
        SWindowDesc desc;
        desc.caption = "Quellrun";
        desc.clientWidth = width;
        desc.clientHeight = height;
        desc.isWindowed = isWindowed;
        desc.procedure = RecordingProc;
        HWND window = CreateSysWindow(desc);
        // Only windows that were made are kept, so TearDown never destroys a null handle.
        if (window)
            m_windows.push_back(window);
        return window;
    }

    // Removes and returns every waiting message.
    static std::vector<MSG> Drain() {
        std::vector<MSG> messages;
        MSG message;
        while (PeekMessageA(&message, true))
            messages.push_back(message);
        return messages;
    }

    // A test that destroys a window itself must erase it here first.
    std::vector<HWND> m_windows;
};

}
