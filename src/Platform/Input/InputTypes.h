#pragma once
#include "Platform/System/WinTypes.h"

// The DirectInput 8 values that the input devices keep in their interface: result codes,
// cooperative levels, data formats and the device state structures, laid out as DirectInput
// lays them out so that code written against DirectInput reads the same.

constexpr HRESULT DI_OK = S_OK;
// Acquire of a device that is already acquired, Unacquire of one that is not.
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DIERR_GENERIC = E_FAIL;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_OUTOFMEMORY = E_OUTOFMEMORY;
// The device was acquired and lost its acquisition (the window lost the focus).
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
// The device is not acquired.
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
// A call that needs a data format or cooperative level before it.
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
// The game controller is no longer attached.
constexpr HRESULT DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209u);
// A foreground device cannot be acquired while its window does not have the focus.
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
// No such device (the input system could not be set up).
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);

// Cooperative-level flags.
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;

// The predefined data formats (c_dfDIKeyboard, c_dfDIMouse, c_dfDIJoystick2). Each device kind
// accepts only its own.
enum class DIDataFormat { KEYBOARD, MOUSE, JOYSTICK2 };

// Keyboard state: 256 bytes indexed by key code (the DIK_ codes), bit 7 set while down.
constexpr DWORD DI_KEYBOARD_STATE_SIZE = 256;
constexpr BYTE DI_KEY_DOWN = 0x80;

// Mouse state in relative axis mode: movement since the previous read, in mouse counts; the
// wheel in multiples of WHEEL_DELTA per notch, positive for a roll away from the user. Buttons:
// 0 left, 1 right, 2 middle, 3 the first extra button; bit 7 set while down.
struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);

constexpr LONG WHEEL_DELTA = 120;

// The extended game-controller state.
struct DIJOYSTATE2 {
    LONG lX, lY, lZ;
    LONG lRx, lRy, lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];   // hundredths of a degree clockwise from north, 0xFFFFFFFF centred
    BYTE rgbButtons[128];
    LONG lVX, lVY, lVZ;
    LONG lVRx, lVRy, lVRz;
    LONG rglVSlider[2];
    LONG lAX, lAY, lAZ;
    LONG lARx, lARy, lARz;
    LONG rglASlider[2];
    LONG lFX, lFY, lFZ;
    LONG lFRx, lFRy, lFRz;
    LONG rglFSlider[2];
};
static_assert(sizeof(DIJOYSTATE2) == 272);

// The key codes the input task treats specially.
constexpr BYTE DIK_ESCAPE = 0x01;
constexpr BYTE DIK_BACK = 0x0E;
constexpr BYTE DIK_RETURN = 0x1C;
constexpr BYTE DIK_LCONTROL = 0x1D;
constexpr BYTE DIK_NUMPAD8 = 0x48;
constexpr BYTE DIK_NUMPAD4 = 0x4B;
constexpr BYTE DIK_NUMPAD6 = 0x4D;
constexpr BYTE DIK_NUMPAD2 = 0x50;
constexpr BYTE DIK_NUMPADENTER = 0x9C;
constexpr BYTE DIK_UP = 0xC8;
constexpr BYTE DIK_LEFT = 0xCB;
constexpr BYTE DIK_RIGHT = 0xCD;
constexpr BYTE DIK_DOWN = 0xD0;
