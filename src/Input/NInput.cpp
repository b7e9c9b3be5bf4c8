#include "Input/NInput.h"

#include <cstring>

#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/Base/PTokenizer.h"
#include "Input/KeyNames.h"
#include "Input/NInputReceiver.h"
#include "Platform/Input/InputErrors.h"
#include "Platform/Input/InputSystem.h"

CNInput* g_input = nullptr;

namespace {

constexpr const char* ACTIONS_FILE = "Actions.cfg";
constexpr const char* ACTION_LISTENER = "action_listener";
constexpr LONG CONTROLLER_AXIS_MIN = -1000;
constexpr LONG CONTROLLER_AXIS_MAX = 1000;
// A controller that keeps reporting its input as lost is given up for the frame rather than
// retried forever.
constexpr int MAX_CONTROLLER_ACQUIRES = 16;

void LogInputError(const char* file, int line, HRESULT result) {
    GetLog()->Printf(0, "DXError if %s on line %d\n%s\n%s\n", file, line, DIGetErrorString(result),
                     DIGetErrorDescription(result));
}

// Evaluates a device call once; on failure logs it and makes the enclosing set-up fail.
#define INPUT_CHECK(call)                                  \
    do {                                                   \
        const HRESULT checkedResult = (call);              \
        if (FAILED(checkedResult)) {                       \
            LogInputError(__FILE__, __LINE__, checkedResult); \
            return false;                                  \
        }                                                  \
    } while (false)

// A name or action as one field of a command's parameter text: quoted when it holds a comma or
// a double quote, which the routes would otherwise split at or unquote ("," is a key's name).
std::string ParamField(const std::string& text) {
    return CPTokenizer::QuoteField(text, ",");
}

bool IsDown(BYTE state) {
    return (state & DI_KEY_DOWN) != 0;
}

}

CNInput::CNInput(int priority, InputSystemFactory factory) : CPTask(priority), m_factory(std::move(factory)) {
    if (!m_factory)
        m_factory = [](std::unique_ptr<CInputSystem>& out) { return CInputSystem::Create(out); };
    g_input = this;
}

CNInput::~CNInput() {
    ReleaseDevices();
    if (g_input == this)
        g_input = nullptr;
}

bool CNInput::Start() {
    // Without usable bindings the game still starts: its menus answer the keys that need no
    // binding (Esc, Enter, the arrows on the screens), and its scripts may load bindings of
    // their own. An unusable file is dropped whole, so that the scripts see no bindings at all.
    const bool isRead = LoadActions(ACTIONS_FILE) == 0;
    m_isActionsFileUnusable = !isRead || !m_bindings.BindsAnyKey();
    if (m_isActionsFileUnusable) {
        LogWarning("Input", "%s %s: the game starts without key bindings", ACTIONS_FILE,
                   isRead ? "binds no key" : "is missing or cannot be read");
        m_bindings.Clear();
    }
    if (!OpenDevices())
        return false;
    return CPTask::Start();
}

bool CNInput::OpenDevices() {
    void* window = g_taskKernel ? g_taskKernel->GetMainWindow() : nullptr;

    INPUT_CHECK(m_factory(m_system));
    if (!m_system) {
        LogInputError(__FILE__, __LINE__, DIERR_DEVICENOTREG);
        return false;
    }

    INPUT_CHECK(m_system->CreateKeyboard(m_keyboard));
    INPUT_CHECK(m_keyboard->SetDataFormat(DIDataFormat::KEYBOARD));
    INPUT_CHECK(m_keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    INPUT_CHECK(m_keyboard->Acquire());

    INPUT_CHECK(m_system->CreateMouse(m_mouse));
    INPUT_CHECK(m_mouse->SetDataFormat(DIDataFormat::MOUSE));
    INPUT_CHECK(m_mouse->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND));
    INPUT_CHECK(m_mouse->Acquire());

    // A controller is optional: none attached, or none that can be listed, is no failure; one
    // that is there must take its format, level and axis ranges.
    if (FAILED(m_system->CreateFirstController(m_controller)) || !m_controller) {
        m_controller.reset();
        return true;
    }
    INPUT_CHECK(m_controller->SetDataFormat(DIDataFormat::JOYSTICK2));
    INPUT_CHECK(m_controller->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND));
    const DWORD axes = m_controller->GetAxisCount();
    for (DWORD axis = 0; axis < axes; ++axis)
        INPUT_CHECK(m_controller->SetAxisRange(axis, CONTROLLER_AXIS_MIN, CONTROLLER_AXIS_MAX));
    return true;
}

void CNInput::ReleaseDevices() {
    if (!m_system)
        return;
    for (std::unique_ptr<CInputDevice>* device : {&m_keyboard, &m_mouse, &m_controller}) {
        if (*device)
            (*device)->Unacquire();
        device->reset();
    }
    m_system.reset();
}

void CNInput::GetCursorPos(int& x, int& y) const {
    x = static_cast<int>(m_cursorX);
    y = static_cast<int>(m_cursorY);
}

void CNInput::UpdateDevices() {
    if (g_appActive) {
        if (m_mouse)
            m_mouse->Acquire();
        if (m_keyboard)
            m_keyboard->Acquire();
        if (m_controller) {
            m_controller->Poll();
            HRESULT result = m_controller->Acquire();
            for (int tries = 1; result == DIERR_INPUTLOST && tries < MAX_CONTROLLER_ACQUIRES; ++tries)
                result = m_controller->Acquire();
        }
    } else {
        for (const std::unique_ptr<CInputDevice>* device : {&m_mouse, &m_keyboard, &m_controller})
            if (*device)
                (*device)->Unacquire();
    }
}

DIMOUSESTATE CNInput::ReadMouse() {
    // A frame whose read fails has no movement and no button down, never stale or unset values.
    DIMOUSESTATE state = {};
    if (!m_mouse)
        return state;
    const HRESULT result = m_mouse->GetDeviceState(sizeof(state), &state);
    if (FAILED(result)) {
        state = DIMOUSESTATE{};
        if (result == DIERR_INPUTLOST)
            UpdateDevices();
    }
    return state;
}

void CNInput::MoveCursor(const DIMOUSESTATE& mouse) {
    const float sensitivity = 1.0f + g_mouse;
    const float dx = sensitivity * static_cast<float>(mouse.lX);
    const float dy = sensitivity * static_cast<float>(mouse.lY);
    const float maxX = static_cast<float>(g_screenWidth - 1);
    const float maxY = static_cast<float>(g_screenHeight - 1);

    if (dx > 0.0f)
        m_cursorX = m_cursorX + dx < maxX ? m_cursorX + dx : maxX;
    else
        m_cursorX = m_cursorX + dx > 0.0f ? m_cursorX + dx : 0.0f;
    if (dy > 0.0f)
        m_cursorY = m_cursorY + dy < maxY ? m_cursorY + dy : maxY;
    else
        m_cursorY = m_cursorY + dy > 0.0f ? m_cursorY + dy : 0.0f;
}

void CNInput::UpdateButtons(const DIMOUSESTATE& mouse) {
    CNInputReceiver* receiver = GetInputReceiver();
    static const char* const BUTTON_ACTIONS[3] = {nullptr, "mouse1", "mouse2"};
    for (int button = 0; button < 3; ++button) {
        const bool isDown = IsDown(mouse.rgbButtons[button]);
        if (isDown && !m_buttonLatches[button]) {
            receiver->BroadcastMouseDown(button, m_cursorX, m_cursorY);
            m_buttonLatches[button] = true;
            if (BUTTON_ACTIONS[button])
                receiver->SendCommandByCategory(ACTION_LISTENER, "key_action", std::string(BUTTON_ACTIONS[button]) + ",0");
        } else if (!isDown && m_buttonLatches[button]) {
            receiver->BroadcastMouseUp(button, m_cursorX, m_cursorY);
            m_buttonLatches[button] = false;
            if (BUTTON_ACTIONS[button])
                receiver->SendCommandByCategory(ACTION_LISTENER, "key_action", std::string(BUTTON_ACTIONS[button]) + ",1");
        }
    }
}

void CNInput::ReadKeyboard() {
    std::memcpy(m_previousKeys, m_keys, sizeof(m_keys));
    if (!m_keyboard)
        return;
    BYTE state[DI_KEYBOARD_STATE_SIZE];
    const HRESULT result = m_keyboard->GetDeviceState(sizeof(state), state);
    if (SUCCEEDED(result)) {
        std::memcpy(m_keys, state, sizeof(m_keys));
        return;
    }
    // The keys stay as they were, so this frame reports no change.
    if (result == DIERR_INPUTLOST)
        m_keyboard->Acquire();
}

void CNInput::OnKeyReleased(int code) {
    CNInputReceiver* receiver = GetInputReceiver();
    if (m_isAssignKey) {
        m_isAssignKey = false;
        receiver->SendCommandByCategory("interface", "key_assign", ParamField(GetKeyName(code)) + ",false");
    }
    const CPKeyBinding& binding = m_bindings.GetKeyboardBinding(code);
    if (m_areActionsEnabled && binding.isBound)
        receiver->SendCommandByCategory(ACTION_LISTENER, "key_action", ParamField(binding.text) + ",0");
    m_wasKeyReleased = true;

    switch (code) {
    case DIK_ESCAPE:
        receiver->SendCommandByCategory(ACTION_LISTENER, "standart_action", "escape,0");
        break;
    case DIK_BACK:
        receiver->SendCommandByCategory(ACTION_LISTENER, "standart_action", "backspace,0");
        break;
    case DIK_RETURN:
    case DIK_NUMPADENTER:
        receiver->SendCommandByCategory(ACTION_LISTENER, "standart_action", "enter,0");
        receiver->BroadcastReleaseFocused();
        break;
    case DIK_NUMPAD4:
    case DIK_LEFT:
        receiver->SendCommandByCategory(ACTION_LISTENER, "standart_action", "left,0");
        break;
    case DIK_NUMPAD6:
    case DIK_RIGHT:
        receiver->SendCommandByCategory(ACTION_LISTENER, "standart_action", "right,0");
        break;
    default:
        break;
    }
}

void CNInput::OnKeyPressed(int code) {
    CNInputReceiver* receiver = GetInputReceiver();
    const CPKeyBinding& binding = m_bindings.GetKeyboardBinding(code);
    if (m_areActionsEnabled && binding.isBound)
        receiver->SendCommandByCategory(ACTION_LISTENER, "key_action", ParamField(binding.text) + ",1");

    switch (code) {
    case DIK_ESCAPE:
        receiver->SendCommandByCategory(ACTION_LISTENER, "standart_action", "escape,1");
        break;
    case DIK_BACK:
        receiver->SendCommandByCategory(ACTION_LISTENER, "standart_action", "backspace,1");
        break;
    case DIK_RETURN:
    case DIK_NUMPADENTER:
        receiver->SendCommandByCategory(ACTION_LISTENER, "standart_action", "enter,1");
        receiver->BroadcastPressFocused();
        break;
    // The screens' "menu down" moves up the screen: Up sends it, Down sends "menu up".
    case DIK_NUMPAD8:
    case DIK_UP:
        receiver->BroadcastMenuDown();
        break;
    case DIK_NUMPAD2:
    case DIK_DOWN:
        receiver->BroadcastMenuUp();
        break;
    case DIK_NUMPAD4:
    case DIK_LEFT:
        receiver->SendCommandByCategory(ACTION_LISTENER, "standart_action", "left,1");
        receiver->BroadcastMenuLeft();
        break;
    case DIK_NUMPAD6:
    case DIK_RIGHT:
        receiver->SendCommandByCategory(ACTION_LISTENER, "standart_action", "right,1");
        receiver->BroadcastMenuRight();
        break;
    default:
        break;
    }
}

void CNInput::Update() {
    UpdateDevices();

    const DIMOUSESTATE mouse = ReadMouse();
    CNInputReceiver* receiver = GetInputReceiver();
    // One command per frame whatever the amount; towards the user is the next weapon.
    if (mouse.lZ < 0)
        receiver->SendCommandByCategory(ACTION_LISTENER, "key_action", "next_weapon,0");
    else if (mouse.lZ > 0)
        receiver->SendCommandByCategory(ACTION_LISTENER, "key_action", "prev_weapon,0");

    // The screens hear of the move before the buttons: a screen hands a press or a release to
    // the control it last saw under the pointer, and a click made as the pointer arrives comes in
    // the same read as the move that brought it there. The other way round, the press went to the
    // control under the old place, or to none, and the click was lost.
    const float oldX = m_cursorX;
    const float oldY = m_cursorY;
    MoveCursor(mouse);
    if (m_cursorX != oldX || m_cursorY != oldY)
        receiver->BroadcastMouseMove(m_cursorX, m_cursorY);
    UpdateButtons(mouse);

    ReadKeyboard();
    m_wasKeyReleased = false;
    for (int code = 0; code < static_cast<int>(DI_KEYBOARD_STATE_SIZE); ++code) {
        const bool wasDown = IsDown(m_previousKeys[code]);
        const bool isDown = IsDown(m_keys[code]);
        if (wasDown && !isDown)
            OnKeyReleased(code);
        else if (!wasDown && isDown)
            OnKeyPressed(code);
    }
    if (m_wasKeyReleased)
        GetInputReceiver()->SendCommandByName("main", "any_key", "");
}
