#include "Platform/Input/InputSystem.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include <SDL2/SDL.h>

#include "Platform/Input/KeyboardMap.h"

namespace {

// What the devices read, kept up to date by an event watch: SDL calls it for every event that
// enters the queue, from the pump of the main window or from SDL_PushEvent, on the thread that
// adds the event. Everything here is guarded by the mutex; no SDL call is made while holding it,
// since SDL holds its own watcher lock around the watch.
struct SInputHub {
    std::mutex mutex;
    BYTE keys[DI_KEYBOARD_STATE_SIZE] = {};
    BYTE buttons[4] = {};
    // Presses counted per key and button. A tap shorter than the time between two reads leaves
    // the state as it found it; the count tells the next read that the key went down.
    unsigned keyPresses[DI_KEYBOARD_STATE_SIZE] = {};
    unsigned buttonPresses[4] = {};
    LONG mouseX = 0;       // movement since the mouse's last read or acquisition
    LONG mouseY = 0;
    LONG mouseWheel = 0;
    // The window is taken to have the focus until SDL says otherwise; every loss is counted so
    // that a device acquired before it knows it lost its acquisition.
    bool hasFocus = true;
    unsigned focusLosses = 0;

    SInputHub() { SDL_AddEventWatch(&SInputHub::Watch, this); }
    ~SInputHub() {
        SDL_DelEventWatch(&SInputHub::Watch, this);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    static int Watch(void* userdata, SDL_Event* event);
    void OnEvent(const SDL_Event& event);
};

int SInputHub::Watch(void* userdata, SDL_Event* event) {
    static_cast<SInputHub*>(userdata)->OnEvent(*event);
    return 1;
}

// SDL's button numbers (1 left, 2 middle, 3 right, 4 first extra) to DirectInput's.
int DiButton(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

void SInputHub::OnEvent(const SDL_Event& event) {
    std::lock_guard<std::mutex> lock(mutex);
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (BYTE code = DikFromScancode(event.key.keysym.scancode)) {
            // Only a key that was up counts: the repeats of a held key are no new press.
            if (event.type == SDL_KEYDOWN && keys[code] == 0)
                ++keyPresses[code];
            keys[code] = event.type == SDL_KEYDOWN ? DI_KEY_DOWN : 0;
        }
        break;
    case SDL_MOUSEMOTION:
        mouseX += event.motion.xrel;
        mouseY += event.motion.yrel;
        break;
    case SDL_MOUSEWHEEL: {
        // SDL's y is positive for a roll away from the user, as DirectInput's z, unless the
        // system flips the direction.
        LONG notches = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        mouseWheel += notches * WHEEL_DELTA;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = DiButton(event.button.button);
        if (button >= 0) {
            if (event.type == SDL_MOUSEBUTTONDOWN && buttons[button] == 0)
                ++buttonPresses[button];
            buttons[button] = event.type == SDL_MOUSEBUTTONDOWN ? DI_KEY_DOWN : 0;
        }
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            if (hasFocus)
                ++focusLosses;
            hasFocus = false;
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            hasFocus = true;
        }
        break;
    default:
        break;
    }
}

// The state every device kind shares: set-up, acquisition and its loss with the focus.
class CSdlDevice : public CInputDevice {
public:
    CSdlDevice(std::shared_ptr<SInputHub> hub, DIDataFormat format) : m_hub(std::move(hub)), m_format(format) {}

    HRESULT SetDataFormat(DIDataFormat format) override {
        if (format != m_format)
            return DIERR_INVALIDPARAM;
        m_hasFormat = true;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(void* window, DWORD flags) override {
        const DWORD exclusive = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
        const DWORD foreground = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
        if (!window || (flags & ~(DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND))
            || (exclusive != DISCL_EXCLUSIVE && exclusive != DISCL_NONEXCLUSIVE)
            || (foreground != DISCL_FOREGROUND && foreground != DISCL_BACKGROUND))
            return DIERR_INVALIDPARAM;
        m_isExclusive = exclusive == DISCL_EXCLUSIVE;
        m_isForeground = foreground == DISCL_FOREGROUND;
        m_hasLevel = true;
        return DI_OK;
    }

    HRESULT Acquire() override {
        if (!m_hasFormat || !m_hasLevel)
            return DIERR_NOTINITIALIZED;
        {
            std::lock_guard<std::mutex> lock(m_hub->mutex);
            if (m_isAcquired && !IsLostLocked())
                return DI_NOEFFECT;
            if (m_isForeground && !m_hub->hasFocus)
                return DIERR_OTHERAPPHASPRIO;
            m_isAcquired = true;
            m_focusLosses = m_hub->focusLosses;
            OnAcquireLocked();
        }
        OnAcquired();
        return DI_OK;
    }

    HRESULT Unacquire() override {
        if (!m_isAcquired)
            return DI_NOEFFECT;
        m_isAcquired = false;
        OnUnacquired();
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (!data || size != StateSize())
            return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_hub->mutex);
        if (!m_isAcquired)
            return DIERR_NOTACQUIRED;
        if (IsLostLocked())
            return DIERR_INPUTLOST;
        ReadLocked(data);
        return DI_OK;
    }

    HRESULT Poll() override { return DI_NOEFFECT; }
    DWORD GetAxisCount() const override { return 0; }
    HRESULT SetAxisRange(DWORD, LONG, LONG) override { return DIERR_INVALIDPARAM; }

protected:
    bool IsLostLocked() const { return m_isForeground && m_focusLosses != m_hub->focusLosses; }
    virtual DWORD StateSize() const = 0;
    virtual void ReadLocked(void* data) = 0;
    virtual void OnAcquireLocked() {}
    // After the hub's lock is released: SDL calls go here.
    virtual void OnAcquired() {}
    virtual void OnUnacquired() {}

    std::shared_ptr<SInputHub> m_hub;
    bool m_isExclusive = false;
    bool m_isForeground = false;

private:
    DIDataFormat m_format;
    bool m_hasFormat = false;
    bool m_hasLevel = false;
    bool m_isAcquired = false;
    unsigned m_focusLosses = 0;
};

// A key that went down since the previous read is reported down by this read even when it is
// up again, so that the game, which reads once a frame, sees every tap: down once, up at the
// following read. A key held across reads reads as its state.
void ReadWithPresses(const BYTE* state, const unsigned* presses, unsigned* seenPresses, std::size_t count,
                     BYTE* out) {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = presses[i] != seenPresses[i] ? DI_KEY_DOWN : state[i];
    std::copy(presses, presses + count, seenPresses);
}

class CSdlKeyboard final : public CSdlDevice {
public:
    explicit CSdlKeyboard(std::shared_ptr<SInputHub> hub) : CSdlDevice(std::move(hub), DIDataFormat::KEYBOARD) {}

private:
    DWORD StateSize() const override { return DI_KEYBOARD_STATE_SIZE; }

    void ReadLocked(void* data) override {
        ReadWithPresses(m_hub->keys, m_hub->keyPresses, m_seenPresses, DI_KEYBOARD_STATE_SIZE, static_cast<BYTE*>(data));
    }

    // Taps made while the keyboard was not acquired are not reported.
    void OnAcquireLocked() override {
        std::copy(std::begin(m_hub->keyPresses), std::end(m_hub->keyPresses), m_seenPresses);
    }

    unsigned m_seenPresses[DI_KEYBOARD_STATE_SIZE] = {};
};

class CSdlMouse final : public CSdlDevice {
public:
    explicit CSdlMouse(std::shared_ptr<SInputHub> hub) : CSdlDevice(std::move(hub), DIDataFormat::MOUSE) {}
    ~CSdlMouse() override { Unacquire(); }

private:
    DWORD StateSize() const override { return sizeof(DIMOUSESTATE); }

    void ReadLocked(void* data) override {
        DIMOUSESTATE state = {};
        state.lX = m_hub->mouseX;
        state.lY = m_hub->mouseY;
        state.lZ = m_hub->mouseWheel;
        ReadWithPresses(m_hub->buttons, m_hub->buttonPresses, m_seenPresses, std::size(state.rgbButtons),
                        state.rgbButtons);
        m_hub->mouseX = m_hub->mouseY = m_hub->mouseWheel = 0;
        std::memcpy(data, &state, sizeof(state));
    }

    // Movement and clicks made while the mouse was not acquired are not reported.
    void OnAcquireLocked() override {
        m_hub->mouseX = m_hub->mouseY = m_hub->mouseWheel = 0;
        std::copy(std::begin(m_hub->buttonPresses), std::end(m_hub->buttonPresses), m_seenPresses);
    }

    // The game draws its own cursor: an exclusive foreground mouse hides the system one and
    // reports only relative movement. SDL releases the pointer by itself when the focus goes.
    void OnAcquired() override {
        if (m_isExclusive && m_isForeground && SDL_WasInit(SDL_INIT_VIDEO)) {
            SDL_SetRelativeMouseMode(SDL_TRUE);
            m_isRelative = true;
        }
    }

    void OnUnacquired() override {
        if (m_isRelative && SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetRelativeMouseMode(SDL_FALSE);
        m_isRelative = false;
    }

    bool m_isRelative = false;
    unsigned m_seenPresses[4] = {};
};

// Axes beyond eight and hats beyond four are not reported, as DIJOYSTATE2 has no room for them.
constexpr int CONTROLLER_AXES = 8;
constexpr int CONTROLLER_HATS = 4;
constexpr int CONTROLLER_BUTTONS = 128;

class CSdlController final : public CSdlDevice {
public:
    CSdlController(std::shared_ptr<SInputHub> hub, SDL_Joystick* joystick)
        : CSdlDevice(std::move(hub), DIDataFormat::JOYSTICK2), m_joystick(joystick) {
        const int axes = std::max(0, SDL_JoystickNumAxes(joystick));
        m_axisCount = static_cast<DWORD>(std::min(axes, CONTROLLER_AXES));
        std::fill(std::begin(m_axisMin), std::end(m_axisMin), 0);
        std::fill(std::begin(m_axisMax), std::end(m_axisMax), 65535);
    }

    ~CSdlController() override {
        SDL_JoystickClose(m_joystick);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    HRESULT Acquire() override {
        if (!SDL_JoystickGetAttached(m_joystick))
            return DIERR_UNPLUGGED;
        return CSdlDevice::Acquire();
    }

    // The joystick is read outside the hub's lock: SDL's pump holds the joystick lock while
    // it adds events, which takes the hub's lock in the watch.
    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (!SDL_JoystickGetAttached(m_joystick))
            return size == sizeof(DIJOYSTATE2) && data ? DIERR_INPUTLOST : DIERR_INVALIDPARAM;
        const HRESULT result = CSdlDevice::GetDeviceState(size, data);
        if (SUCCEEDED(result))
            ReadJoystick(data);
        return result;
    }

    // The state is the one SDL's pump last left; polling only checks that it is still there.
    HRESULT Poll() override {
        DIJOYSTATE2 probe;
        const HRESULT result = GetDeviceState(sizeof(probe), &probe);
        return FAILED(result) ? result : DI_OK;
    }

    DWORD GetAxisCount() const override { return m_axisCount; }

    HRESULT SetAxisRange(DWORD axis, LONG min, LONG max) override {
        if (axis >= m_axisCount || min >= max)
            return DIERR_INVALIDPARAM;
        m_axisMin[axis] = min;
        m_axisMax[axis] = max;
        return DI_OK;
    }

private:
    DWORD StateSize() const override { return sizeof(DIJOYSTATE2); }

    void ReadLocked(void*) override {}

    void ReadJoystick(void* data) const {
        DIJOYSTATE2 state = {};
        LONG* axes[CONTROLLER_AXES] = {&state.lX, &state.lY, &state.lZ, &state.lRx, &state.lRy, &state.lRz,
                                       &state.rglSlider[0], &state.rglSlider[1]};
        for (DWORD i = 0; i < m_axisCount; ++i) {
            const double unit = (SDL_JoystickGetAxis(m_joystick, static_cast<int>(i)) + 32768.0) / 65535.0;
            *axes[i] = m_axisMin[i] + static_cast<LONG>(unit * (static_cast<double>(m_axisMax[i]) - m_axisMin[i]));
        }
        const int hats = std::min(SDL_JoystickNumHats(m_joystick), CONTROLLER_HATS);
        for (int i = 0; i < CONTROLLER_HATS; ++i)
            state.rgdwPOV[i] = i < hats ? HatAngle(SDL_JoystickGetHat(m_joystick, i)) : 0xFFFFFFFFu;
        const int buttons = std::min(SDL_JoystickNumButtons(m_joystick), CONTROLLER_BUTTONS);
        for (int i = 0; i < buttons; ++i)
            state.rgbButtons[i] = SDL_JoystickGetButton(m_joystick, i) ? DI_KEY_DOWN : 0;
        std::memcpy(data, &state, sizeof(state));
    }

    static DWORD HatAngle(Uint8 hat) {
        switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return 0xFFFFFFFFu;
        }
    }

    SDL_Joystick* m_joystick;
    DWORD m_axisCount = 0;
    LONG m_axisMin[CONTROLLER_AXES];
    LONG m_axisMax[CONTROLLER_AXES];
};

class CSdlInputSystem final : public CInputSystem {
public:
    explicit CSdlInputSystem(std::shared_ptr<SInputHub> hub) : m_hub(std::move(hub)) {}

    HRESULT CreateKeyboard(std::unique_ptr<CInputDevice>& out) override {
        out = std::make_unique<CSdlKeyboard>(m_hub);
        return DI_OK;
    }

    HRESULT CreateMouse(std::unique_ptr<CInputDevice>& out) override {
        out = std::make_unique<CSdlMouse>(m_hub);
        return DI_OK;
    }

    HRESULT CreateFirstController(std::unique_ptr<CInputDevice>& out) override {
        out.reset();
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            return DIERR_GENERIC;
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) {
                // The device keeps the subsystem's reference taken above.
                out = std::make_unique<CSdlController>(m_hub, joystick);
                return DI_OK;
            }
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return count < 0 ? DIERR_GENERIC : DI_NOEFFECT;
    }

private:
    std::shared_ptr<SInputHub> m_hub;
};

}

HRESULT CInputSystem::Create(std::unique_ptr<CInputSystem>& out) {
    out.reset();
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return DIERR_DEVICENOTREG;
    // The hub takes over the subsystem's reference and lives as long as any device of it.
    out = std::make_unique<CSdlInputSystem>(std::make_shared<SInputHub>());
    return DI_OK;
}
