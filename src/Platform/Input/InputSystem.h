#pragma once
#include <memory>

#include "Platform/Input/InputTypes.h"

// One input device shaped like DirectInput 8's IDirectInputDevice8: the keyboard, the mouse or a
// game controller, made by CInputSystem. A device reports input only while it is acquired; a
// foreground device loses its acquisition when the window loses the focus, and its next read
// then gives DIERR_INPUTLOST until it is acquired again.
//
// Calls come from the main thread only.
class CInputDevice {
public:
    virtual ~CInputDevice() = default;

    // The device's own format only; DIERR_INVALIDPARAM for another.
    virtual HRESULT SetDataFormat(DIDataFormat format) = 0;
    // The window (the main window's opaque handle) and DISCL_ flags: exactly one of EXCLUSIVE and
    // NONEXCLUSIVE and one of FOREGROUND and BACKGROUND. DIERR_INVALIDPARAM for a null window
    // or another combination. An exclusive foreground mouse takes the pointer for itself while
    // acquired: the system cursor is hidden and only relative movement is reported.
    virtual HRESULT SetCooperativeLevel(void* window, DWORD flags) = 0;

    // DI_OK, DI_NOEFFECT when already acquired, DIERR_NOTINITIALIZED before SetDataFormat and
    // SetCooperativeLevel, DIERR_OTHERAPPHASPRIO for a foreground device while the window does
    // not have the focus, DIERR_UNPLUGGED for a controller that is gone.
    virtual HRESULT Acquire() = 0;
    // DI_OK, or DI_NOEFFECT when not acquired.
    virtual HRESULT Unacquire() = 0;
    // Reads the current state into data, whose size must be that of the data format
    // (DI_KEYBOARD_STATE_SIZE, DIMOUSESTATE, DIJOYSTATE2): DIERR_INVALIDPARAM otherwise.
    // DIERR_NOTACQUIRED or DIERR_INPUTLOST when the device is not acquired; data is then left
    // as it was. A mouse reports the movement since its previous successful read. A key or
    // mouse button pressed since the previous read reads as down, even when it was released
    // again before this read (the next read then gives it up): a tap between two reads is
    // never lost.
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;

    // Controllers: refreshes the state; DIERR_NOTACQUIRED when not acquired, DIERR_INPUTLOST
    // when the controller is gone. Keyboard and mouse: DI_NOEFFECT.
    virtual HRESULT Poll() = 0;
    // Controllers: the number of absolute axes. Keyboard and mouse: 0.
    virtual DWORD GetAxisCount() const = 0;
    // Controllers: the range (min < max) that axis index reports in; DIERR_INVALIDPARAM for an
    // axis that does not exist or an empty range. The default is 0 .. 65535.
    virtual HRESULT SetAxisRange(DWORD axis, LONG min, LONG max) = 0;
};

// The input system, shaped like DirectInput 8's IDirectInput8: it makes the devices. The SDL
// implementation reads the state that SDL's event queue carries: it watches the events as the
// main window's pump (or a test's SDL_PushEvent) puts them into the queue and never pumps
// events itself, so it sees exactly what the pump left. The focus is known from the window's
// focus events in the same way; until the first one the window is taken to have it. The window
// handle given to the devices is only checked for null, and one window is assumed.
class CInputSystem {
public:
    virtual ~CInputSystem() = default;

    // The SDL input system. DIERR_DEVICENOTREG when SDL's event subsystem cannot start.
    static HRESULT Create(std::unique_ptr<CInputSystem>& out);

    virtual HRESULT CreateKeyboard(std::unique_ptr<CInputDevice>& out) = 0;
    virtual HRESULT CreateMouse(std::unique_ptr<CInputDevice>& out) = 0;
    // The first attached game controller that can be opened. DI_OK with the device; DI_NOEFFECT
    // with out null when none is attached; a failure code when the controllers cannot be listed.
    virtual HRESULT CreateFirstController(std::unique_ptr<CInputDevice>& out) = 0;
};
