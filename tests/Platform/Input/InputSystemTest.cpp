/*
 * Tests CInputSystem's keyboard and mouse devices, which follow a DirectInput-style contract over
 * SDL events. The fixture makes a hidden 640×480 window and the system, and Open readies both
 * devices in the order each needs: data format, cooperative level, then Acquire. Push drains the
 * whole SDL queue, so each event is handled before the helper returns and before the next read.
 * The tests then call GetDeviceState and check key codes, mouse deltas and latched taps, and how
 * acquisition follows focus and the cooperative level.
 */
#include "Platform/Input/InputSystem.h"

#include <cstdlib>
#include <memory>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {

// A hidden window under SDL's offscreen driver; events are pushed into SDL's queue and pumped
// here, as the main window's pump would.
class InputSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The offscreen driver needs no display, so the window can be made on a headless machine.
        // The final 1 overrides any driver already set in the environment.
        ASSERT_EQ(setenv("SDL_VIDEODRIVER", "offscreen", 1), 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_window = SDL_CreateWindow("Quellrun", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        ASSERT_EQ(CInputSystem::Create(m_system), DI_OK);
    }

    // Teardown runs in the reverse of creation order: devices, then the system, then the window,
    // then SDL itself.
    void TearDown() override {
        m_keyboard.reset();
        m_mouse.reset();
        m_system.reset();
        if (m_window)
            SDL_DestroyWindow(m_window);
        SDL_Quit();
    }

    // The mouse level defaults to exclusive and foreground, while the keyboard is always
    // non-exclusive and foreground. An ASSERT failing here returns only from this helper, so the
    // calling test goes on with whatever devices were made.
    void Open(DWORD mouseLevel = DISCL_EXCLUSIVE | DISCL_FOREGROUND) {
        ASSERT_EQ(m_system->CreateKeyboard(m_keyboard), DI_OK);
        ASSERT_EQ(m_keyboard->SetDataFormat(DIDataFormat::KEYBOARD), DI_OK);
        ASSERT_EQ(m_keyboard->SetCooperativeLevel(m_window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        ASSERT_EQ(m_keyboard->Acquire(), DI_OK);
        ASSERT_EQ(m_system->CreateMouse(m_mouse), DI_OK);
        ASSERT_EQ(m_mouse->SetDataFormat(DIDataFormat::MOUSE), DI_OK);
        ASSERT_EQ(m_mouse->SetCooperativeLevel(m_window, mouseLevel), DI_OK);
        ASSERT_EQ(m_mouse->Acquire(), DI_OK);
    }

    // The loop empties the whole queue, including events SDL queued itself, so none are left to
    // mix into a later read.
    static void Push(SDL_Event event) {
        SDL_PushEvent(&event);
        SDL_Event drained;
        while (SDL_PollEvent(&drained)) {
        }
    }

    // Only the type and scancode are set. Everything else stays zero, so repeat is 0 and this
    // reads as a fresh press or release.
    static void Key(Uint32 type, SDL_Scancode scancode) {
        SDL_Event event = {};
        event.type = type;
        event.key.keysym.scancode = scancode;
        Push(event);
    }

    static void Window(Uint8 what) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        Push(event);
    }

    HRESULT ReadKeys(BYTE* keys) { return m_keyboard->GetDeviceState(DI_KEYBOARD_STATE_SIZE, keys); }
    HRESULT ReadMouse(DIMOUSESTATE& mouse) { return m_mouse->GetDeviceState(sizeof(mouse), &mouse); }

    SDL_Window* m_window = nullptr;
    std::unique_ptr<CInputSystem> m_system;
    std::unique_ptr<CInputDevice> m_keyboard;
    std::unique_ptr<CInputDevice> m_mouse;
};

TEST_F(InputSystemTest, KeyboardStateFollowsKeyEventsByKeyCode) {
    Open();
    Key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    Key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER);
    Key(SDL_KEYDOWN, SDL_SCANCODE_MUTE);   // no key code: never down
    BYTE keys[DI_KEYBOARD_STATE_SIZE];
    ASSERT_EQ(ReadKeys(keys), DI_OK);
    int down = 0;
    for (BYTE key : keys)
        down += key == DI_KEY_DOWN;
    // Exactly two bytes down shows that Mute left no mark anywhere in the array.
    EXPECT_EQ(down, 2);
    // 0x1D and 0x9C are the codes this test expects for Left Ctrl and keypad Enter.
    EXPECT_EQ(keys[0x1D], DI_KEY_DOWN);
    EXPECT_EQ(keys[0x9C], DI_KEY_DOWN);

    Key(SDL_KEYUP, SDL_SCANCODE_LCTRL);
    ASSERT_EQ(ReadKeys(keys), DI_OK);
    EXPECT_EQ(keys[0x1D], 0);
    EXPECT_EQ(keys[0x9C], DI_KEY_DOWN);   // state, not events: still down at the next read
}

// The game reads once a frame; a tap shorter than a frame must still be seen: down at the read
// after it, up at the one after that. A held key reads as its state, repeats and all.
TEST_F(InputSystemTest, ATapBetweenTwoReadsReadsDownOnceThenUp) {
    Open();
    BYTE keys[DI_KEYBOARD_STATE_SIZE];
    DIMOUSESTATE mouse;
    const auto button = [](Uint32 type) {
        SDL_Event event = {};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        Push(event);
    };
    const auto keyRepeat = [] {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.repeat = 1;
        event.key.keysym.scancode = SDL_SCANCODE_RETURN;
        Push(event);
    };

    // Taps: one, and two in a row, of Enter and of the left button.
    for (int taps : {1, 2}) {
        SCOPED_TRACE(taps);
        for (int i = 0; i < taps; ++i) {
            Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
            Key(SDL_KEYUP, SDL_SCANCODE_RETURN);
            button(SDL_MOUSEBUTTONDOWN);
            button(SDL_MOUSEBUTTONUP);
        }
        // Whether one tap or two came since the last read, this read shows the key down once, and
        // the next read shows it up.
        ASSERT_EQ(ReadKeys(keys), DI_OK);
        ASSERT_EQ(ReadMouse(mouse), DI_OK);
        EXPECT_EQ(keys[0x1C], DI_KEY_DOWN);
        EXPECT_EQ(mouse.rgbButtons[0], DI_KEY_DOWN);
        ASSERT_EQ(ReadKeys(keys), DI_OK);
        ASSERT_EQ(ReadMouse(mouse), DI_OK);
        EXPECT_EQ(keys[0x1C], 0);
        EXPECT_EQ(mouse.rgbButtons[0], 0);
    }

    // Held over a read, repeated, released before the next read: up at once, as before.
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    ASSERT_EQ(ReadKeys(keys), DI_OK);
    EXPECT_EQ(keys[0x1C], DI_KEY_DOWN);
    // Events with repeat set to 1 leave the state as it is, so the key is still down at the next
    // read.
    keyRepeat();
    keyRepeat();
    ASSERT_EQ(ReadKeys(keys), DI_OK);
    EXPECT_EQ(keys[0x1C], DI_KEY_DOWN);
    Key(SDL_KEYUP, SDL_SCANCODE_RETURN);
    ASSERT_EQ(ReadKeys(keys), DI_OK);
    EXPECT_EQ(keys[0x1C], 0);

    // A tap made while the devices were not acquired is not reported later.
    EXPECT_EQ(m_keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(m_mouse->Unacquire(), DI_OK);
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    Key(SDL_KEYUP, SDL_SCANCODE_RETURN);
    button(SDL_MOUSEBUTTONDOWN);
    button(SDL_MOUSEBUTTONUP);
    EXPECT_EQ(m_keyboard->Acquire(), DI_OK);
    EXPECT_EQ(m_mouse->Acquire(), DI_OK);
    ASSERT_EQ(ReadKeys(keys), DI_OK);
    ASSERT_EQ(ReadMouse(mouse), DI_OK);
    // Neither tap shows after reacquiring, even though each ended before Acquire was called.
    EXPECT_EQ(keys[0x1C], 0);
    EXPECT_EQ(mouse.rgbButtons[0], 0);
}

TEST_F(InputSystemTest, MouseReportsMovementSinceTheLastReadWithDirectInputSigns) {
    Open();
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = 7;
    event.motion.yrel = -3;
    // The two identical motions add up at a single read: 7+7 gives 14 and −3−3 gives −6.
    Push(event);
    Push(event);
    event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = 1;   // away from the user
    Push(event);
    // A flipped wheel event counts its y negated, so lZ is 1 notch minus 3 notches, each notch
    // being WHEEL_DELTA.
    event.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    event.wheel.y = 3;
    Push(event);
    // X1 is read as rgbButtons[3].
    for (Uint8 button : {SDL_BUTTON_RIGHT, SDL_BUTTON_X1}) {
        event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = button;
        Push(event);
    }

    DIMOUSESTATE mouse;
    ASSERT_EQ(ReadMouse(mouse), DI_OK);
    EXPECT_EQ(mouse.lX, 14);
    EXPECT_EQ(mouse.lY, -6);
    EXPECT_EQ(mouse.lZ, WHEEL_DELTA - 3 * WHEEL_DELTA);
    EXPECT_EQ(mouse.rgbButtons[0], 0);
    EXPECT_EQ(mouse.rgbButtons[1], DI_KEY_DOWN);   // right is button 1
    EXPECT_EQ(mouse.rgbButtons[2], 0);
    EXPECT_EQ(mouse.rgbButtons[3], DI_KEY_DOWN);

    // Movement and wheel are deltas and reset to zero at each read, while a button stays down
    // until its up event arrives.
    ASSERT_EQ(ReadMouse(mouse), DI_OK);
    EXPECT_EQ(mouse.lX, 0);
    EXPECT_EQ(mouse.lZ, 0);
    EXPECT_EQ(mouse.rgbButtons[1], DI_KEY_DOWN);
}

TEST_F(InputSystemTest, AcquisitionFollowsTheFocus) {
    Open();
    DIMOUSESTATE mouse;
    BYTE keys[DI_KEYBOARD_STATE_SIZE];
    // Open already acquired the keyboard, so a second Acquire has no effect.
    EXPECT_EQ(m_keyboard->Acquire(), DI_NOEFFECT);

    // Losing focus drops both foreground devices. Reads then give DIERR_INPUTLOST, and Acquire is
    // refused while the window is unfocused.
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(ReadKeys(keys), DIERR_INPUTLOST);
    EXPECT_EQ(ReadMouse(mouse), DIERR_INPUTLOST);
    EXPECT_EQ(m_keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);

    // Movement while the mouse is not acquired is not reported later.
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 50;
    Push(motion);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Regaining focus does not reacquire on its own, which is why Acquire returns DI_OK here and
    // not DI_NOEFFECT.
    EXPECT_EQ(m_keyboard->Acquire(), DI_OK);
    EXPECT_EQ(m_mouse->Acquire(), DI_OK);
    ASSERT_EQ(ReadMouse(mouse), DI_OK);
    EXPECT_EQ(mouse.lX, 0);

    EXPECT_EQ(m_mouse->Unacquire(), DI_OK);
    // A second Unacquire has no effect. A read now gives DIERR_NOTACQUIRED, which differs from the
    // DIERR_INPUTLOST seen after focus loss.
    EXPECT_EQ(m_mouse->Unacquire(), DI_NOEFFECT);
    EXPECT_EQ(ReadMouse(mouse), DIERR_NOTACQUIRED);
}

TEST_F(InputSystemTest, BackgroundDevicesKeepTheirAcquisition) {
    // A background, non-exclusive mouse stays readable after the window loses focus.
    Open(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    DIMOUSESTATE mouse;
    EXPECT_EQ(ReadMouse(mouse), DI_OK);
}

TEST_F(InputSystemTest, SetUpIsChecked) {
    std::unique_ptr<CInputDevice> keyboard;
    ASSERT_EQ(m_system->CreateKeyboard(keyboard), DI_OK);
    // Acquire fails with DIERR_NOTINITIALIZED until both the data format and the cooperative level
    // are set, and a keyboard rejects the mouse format.
    EXPECT_EQ(keyboard->Acquire(), DIERR_NOTINITIALIZED);
    EXPECT_EQ(keyboard->SetDataFormat(DIDataFormat::MOUSE), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetDataFormat(DIDataFormat::KEYBOARD), DI_OK);
    // The rejected levels are a null window, exclusive and non-exclusive together, no foreground
    // or background flag, and no exclusivity flag.
    const struct {
        void* window;
        DWORD flags;
    } badLevels[] = {
        {nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND},
        {m_window, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND},
        {m_window, DISCL_NONEXCLUSIVE},
        {m_window, DISCL_FOREGROUND},
    };
    for (const auto& level : badLevels) {
        SCOPED_TRACE(level.flags);
        EXPECT_EQ(keyboard->SetCooperativeLevel(level.window, level.flags), DIERR_INVALIDPARAM);
    }
    EXPECT_EQ(keyboard->SetCooperativeLevel(m_window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    BYTE small[16];
    // The buffer must be the full keyboard size, so 16 bytes are rejected, and so is a null
    // buffer.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(small), small), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->GetDeviceState(DI_KEYBOARD_STATE_SIZE, nullptr), DIERR_INVALIDPARAM);
}

TEST_F(InputSystemTest, NoControllerIsReportedAsNone) {
    std::unique_ptr<CInputDevice> controller;
    // With no controller attached, the device stays empty and the result is DI_NOEFFECT. The test
    // skips when one is attached, because the result then depends on the hardware.
    const HRESULT result = m_system->CreateFirstController(controller);
    if (controller) {
        GTEST_SKIP() << "a game controller is attached to this machine";
    }
    EXPECT_EQ(result, DI_NOEFFECT);
}

}
