/*
 * Tests the SDL-backed window layer. They cover creation from a description (size, title, flags,
 * centred position, hidden cursor), rejection of invalid descriptions, and a first WM_SIZE handed
 * straight to the procedure on show, even when an earlier queue read is unfinished. They also
 * check that destroying a window drops its queued messages and that a Direct3D device renders into
 * the handle. Each test makes its windows through the fixture, which records every message the
 * procedure receives in Dispatched(). Drain() then shows what stayed in the queue instead.
 */
#include "Platform/Window/SysWindow.h"

#include <cstring>

#include "Platform/Gfx/GfxDirect3D.h"
#include "WindowTestSupport.h"

namespace {

using windowtest::Dispatched;
using windowtest::ToSdl;

// Reuses the fixture's window making, message recording and teardown under the suite name
// SysWindow.
class SysWindow : public windowtest::WindowFixture {};

TEST_F(SysWindow, OpensAtTheClientSizeCentredWithTheCursorHidden) {
    const struct {
        const char* name;
        int width;
        int height;
        bool isWindowed;
        // The flag that tells the two modes apart: windowed is resizable, full screen is
        // borderless. Both must also be OpenGL windows.
        Uint32 wantFlag;
    } cases[] = {
        {"windowed", 640, 480, true, SDL_WINDOW_RESIZABLE},
        {"full screen", 800, 600, false, SDL_WINDOW_BORDERLESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = MakeWindow(c.width, c.height, c.isWindowed);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        int width = 0;
        int height = 0;
        ASSERT_TRUE(GetClientSize(window, &width, &height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);

        // The handle is read back as the SDL window so SDL itself can confirm title, flags and
        // position.
        SDL_Window* sdl = ToSdl(window);
        EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Quellrun");
        const Uint32 flags = SDL_GetWindowFlags(sdl);
        EXPECT_NE(flags & SDL_WINDOW_OPENGL, 0u);
        EXPECT_NE(flags & c.wantFlag, 0u);
        SDL_Rect display{};
        ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdl), &display), 0);
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(sdl, &x, &y);
        // Centred within the window's own display, with integer division. On a display 1024 wide
        // at x 0, a 640 client sits at x = (1024 - 640) / 2 = 192.
        EXPECT_EQ(x, display.x + (display.w - c.width) / 2);
        EXPECT_EQ(y, display.y + (display.h - c.height) / 2);
        // SDL_QUERY reads the cursor state without changing it.
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    }
}

TEST_F(SysWindow, InvalidDescriptionsMakeNoWindow) {
    SWindowDesc desc;
    desc.caption = "Quellrun";
    desc.clientWidth = 640;
    desc.clientHeight = 480;
    // Each step mends the previous fault before adding the next, so every rejection has exactly
    // one cause.
    EXPECT_EQ(CreateSysWindow(desc), nullptr) << "no procedure";
    desc.procedure = windowtest::RecordingProc;
    desc.clientWidth = 0;
    EXPECT_EQ(CreateSysWindow(desc), nullptr) << "empty client area";
    desc.clientWidth = 640;
    desc.clientHeight = -480;
    EXPECT_EQ(CreateSysWindow(desc), nullptr) << "negative height";
}

// Showing the window hands its first size message to the procedure before ShowWindow returns,
// so the caller's state is settled before the main loop starts.
TEST_F(SysWindow, ShowingDeliversTheFirstSizeAtOnce) {
    HWND window = MakeWindow(320, 200);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ShowWindow(window, SW_SHOWNORMAL);
    // Exactly one message: showing delivers the WM_SIZE alone, and it arrives through the
    // recording procedure, not the queue.
    ASSERT_EQ(Dispatched().size(), 1u);
    const MSG& size = Dispatched()[0];
    EXPECT_EQ(size.hwnd, window);
    EXPECT_EQ(size.message, WM_SIZE);
    EXPECT_EQ(size.wParam, SIZE_RESTORED);
    // The client size packs width in the low word and height in the high word.
    EXPECT_EQ(LOWORD(size.lParam), 320);
    EXPECT_EQ(HIWORD(size.lParam), 200);
    // Nothing of it is left to come through the queue a second time.
    EXPECT_TRUE(Drain().empty());
}

// An earlier read of the queue that stopped at its first message leaves the rest of that read
// waiting; the messages of showing are still delivered at once, behind it.
TEST_F(SysWindow, ShowingDeliversAtOnceAfterAnUnfinishedRead) {
    // The text events go to the other window, so its queued messages stay distinct from the shown
    // window's size message.
    HWND other = MakeWindow(64, 64);
    HWND window = MakeWindow(320, 200);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(window, nullptr);
    for (const char* text : {"a", "b"}) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(ToSdl(other));
        std::strcpy(event.text.text, text);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    MSG first{};
    // Taking only the first of the two text messages leaves 'b' pending from this read.
    ASSERT_TRUE(PeekMessageA(&first, true));
    EXPECT_EQ(first.wParam, static_cast<WPARAM>('a'));

    ShowWindow(window, SW_SHOWNORMAL);
    ASSERT_EQ(Dispatched().size(), 1u);
    EXPECT_EQ(Dispatched()[0].hwnd, window);
    EXPECT_EQ(Dispatched()[0].message, WM_SIZE);
    const std::vector<MSG> left = Drain();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].hwnd, other);
    EXPECT_EQ(left[0].wParam, static_cast<WPARAM>('b'));
}

TEST_F(SysWindow, DestroyingDropsTheWindowsMessages) {
    HWND kept = MakeWindow(64, 64);
    HWND destroyed = MakeWindow(64, 64);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(destroyed, nullptr);
    // Both windows get a message so the test can show that only the destroyed window's message is
    // dropped.
    ASSERT_TRUE(PostMessageA(destroyed, WM_CHAR, 'x', 1));
    ASSERT_TRUE(PostMessageA(kept, WM_CHAR, 'y', 1));
    DestroySysWindow(destroyed);
    // The destroyed window is the second entry; removing it keeps TearDown from destroying it
    // twice.
    m_windows.erase(m_windows.begin() + 1);

    const std::vector<MSG> left = Drain();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].hwnd, kept);
    // A destroyed handle takes no new messages and reports no size.
    EXPECT_FALSE(PostMessageA(destroyed, WM_CHAR, 'z', 1));
    EXPECT_FALSE(GetClientSize(destroyed, nullptr, nullptr));
}

// The window is what the graphics layer renders into: its handle makes a device that clears and
// presents a frame at the configured size.
TEST_F(SysWindow, CarriesAGraphicsDevice) {
    HWND window = MakeWindow(320, 240);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // The window is shown before the device is made on it.
    ShowWindow(window, SW_SHOWNORMAL);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 320;
    params.BackBufferHeight = 240;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window;
    params.Windowed = TRUE;
    CGfxDevice* device = nullptr;
    // The back buffer matches the 320 x 240 client area, and the handle serves as both focus and
    // device window.
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, 0, &params, &device), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff204060, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int width = 0;
    int height = 0;
    // Making the device and presenting leaves the client size unchanged.
    ASSERT_TRUE(GetClientSize(window, &width, &height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    device->Release();
    d3d->Release();
}

}
