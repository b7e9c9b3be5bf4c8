#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Core/Base/PTask.h"
#include "Input/NKeyBindings.h"
#include "Platform/Input/InputTypes.h"

class CInputDevice;
class CInputSystem;

// The input task: once per frame it reads the keyboard and the mouse and turns what changed
// since the previous frame into commands for the scripts and broadcasts to the interface screens
// (through the receiver of Input/NInputReceiver.h). Input is polled: a key or button counts as
// pressed or released when its state differs from the previous frame's, so a key held for many
// frames gives one press and one release, and a tap between two frames is not seen.
//
// Commands, all by category "action_listener" unless said otherwise:
// - a bound key: "key_action" with "<action>,1" on the press and "<action>,0" on the release,
//   while actions are enabled;
// - Esc, Backspace, Enter (both), Left and NumPad 4, Right and NumPad 6: "standart_action" with
//   "escape", "backspace", "enter", "left" or "right" and ",1" or ",0", whatever the flags;
// - the wheel: "key_action" with "next_weapon,0" for a roll towards the user, "prev_weapon,0"
//   away from the user, one per frame whatever the amount;
// - mouse buttons 1 and 2 (right, middle): "key_action" with "mouse1,0"/"mouse2,0" on the press
//   and "mouse1,1"/"mouse2,1" on the release, the reverse of the keys, as the scripts expect;
// - key-assign mode: the first key released reports "key_assign" with "<key name>,false" to the
//   category "interface" and ends the mode; presses are not reported;
// - any key released in a frame: one "any_key" with no parameters to the script "main".
// A frame's pointer move reaches the screens before its mouse buttons, so a button pressed or
// released goes to the control under the pointer where the frame read it.
// Up and NumPad 8 broadcast "menu down" to the screens and Down and NumPad 2 "menu up" (the
// screens' own naming); neither sends a "standart_action".
//
// A plain task owned through CPRef; the constructor stores the instance in g_input and the
// destructor releases the devices and clears it.
class CNInput : public CPTask {
public:
    // Makes the input system at Start; the default makes the SDL one (CInputSystem::Create).
    using InputSystemFactory = std::function<HRESULT(std::unique_ptr<CInputSystem>&)>;

    explicit CNInput(int priority = DEFAULT_TASK_PRIORITY, InputSystemFactory factory = {});
    ~CNInput() override;
    CNInput(const CNInput&) = delete;
    CNInput& operator=(const CNInput&) = delete;

    // Reads "Actions.cfg", then opens the keyboard (non-exclusive, foreground) and the mouse
    // (exclusive, foreground) on the main window and acquires them, then the first game
    // controller, if one is attached, with every axis ranging -1000 .. 1000 (it is polled but
    // its state drives nothing). An Actions.cfg that is missing, cannot be read or binds no key
    // gives one "Input" line and no bindings at all (IsActionsFileUnusable), and the start goes
    // on. False, and the task is not added, when any device call fails (a present controller
    // that cannot be set up included; devices opened before stay open until the destructor), or
    // when already running. No controller is no failure. Device failures write the DirectX
    // error line to the log.
    bool Start() override;
    void Suspend() override {}
    // One frame of polling; see the class comment.
    void Update() override;
    void Resume() override {}
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    int GetSize() const override { return static_cast<int>(sizeof(*this)); }
    std::string GetClassName() const override { return "CNInput"; }

    // The cursor in screen pixels, each coordinate truncated toward zero. The cursor starts at
    // (0, 0) and stays within 0 .. screenWidth - 1 and 0 .. screenHeight - 1.
    void GetCursorPos(int& x, int& y) const;

    // Unacquires and releases the devices and the input system; nothing without an input
    // system. Stop leaves the devices open; the destructor calls this.
    void ReleaseDevices();

    // See CNKeyBindings. LoadActions replaces the bindings the keys send from the next frame on.
    int LoadActions(const std::string& fileName) { return m_bindings.LoadActions(fileName); }
    HRESULT SaveActions(const std::string& fileName) const { return m_bindings.SaveActions(fileName); }
    void SetAction(const std::string& label, const std::string& keyName, bool flag) {
        m_bindings.SetAction(label, keyName, flag);
    }
    const CNKeyBindings& GetBindings() const { return m_bindings; }
    // Whether Start found Actions.cfg missing, unreadable or binding no key.
    bool IsActionsFileUnusable() const { return m_isActionsFileUnusable; }

    // Whether bound keys send "key_action" (initially true).
    void SetActionsEnabled(bool isEnabled) { m_areActionsEnabled = isEnabled; }
    bool AreActionsEnabled() const { return m_areActionsEnabled; }
    // Key-assign mode (initially off): the next key released is reported by name.
    void SetAssignKey(bool isOn) { m_isAssignKey = isOn; }
    bool IsAssignKey() const { return m_isAssignKey; }

private:
    void UpdateDevices();
    DIMOUSESTATE ReadMouse();
    void MoveCursor(const DIMOUSESTATE& mouse);
    void UpdateButtons(const DIMOUSESTATE& mouse);
    void ReadKeyboard();
    void OnKeyReleased(int code);
    void OnKeyPressed(int code);
    bool OpenDevices();

    InputSystemFactory m_factory;
    std::unique_ptr<CInputSystem> m_system;
    std::unique_ptr<CInputDevice> m_keyboard;
    std::unique_ptr<CInputDevice> m_mouse;
    std::unique_ptr<CInputDevice> m_controller;

    CNKeyBindings m_bindings;
    bool m_areActionsEnabled = true;
    bool m_isAssignKey = false;
    bool m_isActionsFileUnusable = false;

    bool m_buttonLatches[3] = {};   // mouse buttons 0, 1, 2 known to be down
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    BYTE m_keys[DI_KEYBOARD_STATE_SIZE] = {};
    BYTE m_previousKeys[DI_KEYBOARD_STATE_SIZE] = {};
    bool m_wasKeyReleased = false;
};

extern CNInput* g_input;
