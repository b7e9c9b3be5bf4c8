/*
 * Tests the input task CNInput through a factory that hands it fake keyboard, mouse and controller
 * devices. Each fake logs its calls into one shared SFakeInput and returns the results and state
 * the test set before the frame. The fixture installs a recording receiver, captures log lines and
 * roots game paths in a temporary directory holding an Actions.cfg with four bindings. A test
 * starts the task with StartFake, then drives it with Frame, which sets the device state, runs one
 * Update and returns what that Update sent. Each case drops the task and collects garbage so the
 * next case starts fresh.
 */
#include "Input/NInput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "Core/Base/PLog.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Input/KeyNames.h"
#include "Input/NInputReceiver.h"
#include "Platform/Input/InputSystem.h"
#include "Platform/System/PathResolver.h"
#include "Script/Host/PScriptManager.h"
#include "Support/FileFaults.h"
#include "Support/TempDir.h"

namespace {

using Calls = std::vector<std::string>;

// What the fake devices report, set by the test before each frame, and what was done to them.
struct SFakeInput {
    // Key state indexed by key code; Frame sets DI_KEY_DOWN on the listed codes and zero on the
    // rest.
    BYTE keys[DI_KEYBOARD_STATE_SIZE] = {};
    DIMOUSESTATE mouse = {};
    // Results GetDeviceState returns for the keyboard and mouse; anything but DI_OK also hands
    // back a junk-filled buffer instead of the state.
    HRESULT keyboardRead = DI_OK;
    HRESULT mouseRead = DI_OK;
    // CreateFirstController makes a controller only when this is true and controllerList is DI_OK.
    bool hasController = false;
    HRESULT controllerList = DI_OK;
    // Axes the controller reports; the task sets a range on each, so 3 gives SetAxisRange0 through
    // SetAxisRange2.
    DWORD controllerAxes = 3;
    // "device.Method" (device: system, keyboard, mouse, controller) to the result it gives;
    // "controller.SetAxisRange1" names one axis.
    std::map<std::string, HRESULT> failures;
    Calls calls;
    // Raised by each fake device's constructor and lowered by its destructor, so 0 after a task is
    // gone means every device was released.
    int liveDevices = 0;

    // The call is logged before its result is looked up, so a failing call still appears in calls.
    HRESULT Call(const std::string& name) {
        calls.push_back(name);
        const auto found = failures.find(name);
        return found == failures.end() ? DI_OK : found->second;
    }
};

class CFakeDevice : public CInputDevice {
public:
    CFakeDevice(SFakeInput* input, const char* kind) : m_input(input), m_kind(kind) { ++m_input->liveDevices; }
    ~CFakeDevice() override { --m_input->liveDevices; }

    HRESULT SetDataFormat(DIDataFormat) override { return Call("SetDataFormat"); }
    HRESULT SetCooperativeLevel(void*, DWORD) override { return Call("SetCooperativeLevel"); }
    HRESULT Acquire() override { return Call("Acquire"); }
    HRESULT Unacquire() override { return Call("Unacquire"); }
    HRESULT Poll() override { return Call("Poll"); }
    DWORD GetAxisCount() const override { return m_kind == "controller" ? m_input->controllerAxes : 0; }
    HRESULT SetAxisRange(DWORD axis, LONG min, LONG max) override {
        return Call("SetAxisRange" + std::to_string(axis) + "(" + std::to_string(min) + "," + std::to_string(max) + ")");
    }

    // The keyboard's buffer must be exactly DI_KEYBOARD_STATE_SIZE. Any other device is read as a
    // DIMOUSESTATE that is prefilled with 0x7F, so a failed read hands back large nonzero values.
    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (m_kind == "keyboard") {
            EXPECT_EQ(size, DI_KEYBOARD_STATE_SIZE);
            // A failed read leaves garbage, as a device may.
            std::memset(data, m_input->keyboardRead == DI_OK ? 0 : 0xFF, size);
            if (m_input->keyboardRead == DI_OK)
                std::memcpy(data, m_input->keys, size);
            return m_input->keyboardRead;
        }
        EXPECT_EQ(size, sizeof(DIMOUSESTATE));
        std::memset(data, 0x7F, size);
        if (m_input->mouseRead == DI_OK)
            std::memcpy(data, &m_input->mouse, size);
        return m_input->mouseRead;
    }

private:
    // SetAxisRange calls are logged with their full text, such as
    // controller.SetAxisRange1(-1000,1000). Their failure is looked up without the bracketed
    // range, as controller.SetAxisRange1, so one entry covers that axis whatever range is asked
    // for.
    HRESULT Call(const std::string& method) {
        const std::string name = m_kind + "." + method;
        if (method.rfind("SetAxisRange", 0) == 0) {
            m_input->calls.push_back(name);
            const std::string axisName = m_kind + "." + method.substr(0, method.find('('));
            const auto found = m_input->failures.find(axisName);
            return found == m_input->failures.end() ? DI_OK : found->second;
        }
        return m_input->Call(name);
    }

    SFakeInput* m_input;
    std::string m_kind;
};

class CFakeSystem : public CInputSystem {
public:
    explicit CFakeSystem(SFakeInput* input) : m_input(input) {}

    HRESULT CreateKeyboard(std::unique_ptr<CInputDevice>& out) override { return Create("keyboard", out); }
    HRESULT CreateMouse(std::unique_ptr<CInputDevice>& out) override { return Create("mouse", out); }
    // Not driven by failures: with no controller and controllerList DI_OK it returns DI_NOEFFECT
    // and leaves out empty. A failing controllerList is returned as is, so a test sets that field
    // to make the listing fail.
    HRESULT CreateFirstController(std::unique_ptr<CInputDevice>& out) override {
        m_input->calls.push_back("system.CreateFirstController");
        if (FAILED(m_input->controllerList) || !m_input->hasController)
            return m_input->controllerList == DI_OK ? DI_NOEFFECT : m_input->controllerList;
        out = std::make_unique<CFakeDevice>(m_input, "controller");
        return DI_OK;
    }

private:
    // Logs system.Create_keyboard or system.Create_mouse, and makes the device only when that call
    // succeeds.
    HRESULT Create(const char* kind, std::unique_ptr<CInputDevice>& out) {
        const HRESULT result = m_input->Call(std::string("system.Create_") + kind);
        if (SUCCEEDED(result))
            out = std::make_unique<CFakeDevice>(m_input, kind);
        return result;
    }

    SFakeInput* m_input;
};

// Commands and broadcasts in the order the task makes them.
class CRecordingReceiver : public CNInputReceiver {
public:
    void SendCommandByCategory(const std::string& category, const std::string& command,
                               const std::string& params) override {
        // Entries read category, command, then the comma-joined parameters, for example
        // action_listener key_action fire,1.
        calls.push_back(category + " " + command + " " + params);
    }
    void SendCommandByName(const std::string& name, const std::string& command, const std::string& params) override {
        // Named sends begin with "to", as in to main any_key, and drop the trailing space when
        // there are no parameters.
        calls.push_back("to " + name + " " + command + (params.empty() ? "" : " " + params));
    }
    void BroadcastMouseDown(int button, float x, float y) override { Mouse("MouseDown", button, x, y); }
    void BroadcastMouseUp(int button, float x, float y) override { Mouse("MouseUp", button, x, y); }
    void BroadcastMouseMove(float x, float y) override { Mouse("MouseMove", -1, x, y); }
    void BroadcastPressFocused() override { calls.push_back("PressFocused"); }
    void BroadcastReleaseFocused() override { calls.push_back("ReleaseFocused"); }
    void BroadcastMenuUp() override { calls.push_back("MenuUp"); }
    void BroadcastMenuDown() override { calls.push_back("MenuDown"); }
    void BroadcastMenuLeft() override { calls.push_back("MenuLeft"); }
    void BroadcastMenuRight() override { calls.push_back("MenuRight"); }

    Calls calls;

private:
    // Positions print with %g, so whole numbers show without decimals, as in MouseDown 1 10 10; a
    // negative button marks a move, which prints only the position.
    void Mouse(const char* what, int button, float x, float y) {
        char text[96];
        if (button < 0)
            std::snprintf(text, sizeof(text), "%s %g %g", what, static_cast<double>(x), static_cast<double>(y));
        else
            std::snprintf(text, sizeof(text), "%s %d %g %g", what, button, static_cast<double>(x), static_cast<double>(y));
        calls.push_back(text);
    }
};

// Four bindings of semicolon-separated fields, the third a key name from the key table: fire on
// LCtrl, accept on Enter, look on Up and comma on the comma key. The comma is quoted so that it
// stays one field.
const std::string ACTIONS =
    "fire;Fire;LCtrl;false\n"
    "accept;Accept;Enter;false\n"
    "look;Look;Up;false\n"
    "comma;Comma;\",\";false\n";

class NInputTest : public ::testing::Test {
protected:
    // Game paths are rooted in the temporary directory before anything is read, and the log sink
    // keeps every line for checks. The globals the task reads are set to an active application,
    // sensitivity 0 and a 640 by 480 screen.
    void SetUp() override {
        SetPathRoot(m_temp.Path());
        WriteFile("Actions.cfg", ACTIONS);
        m_oldSink = GetLog()->SetSink([this](int, const std::string& line) { m_log.push_back(line); });
        SetInputReceiver(&m_receiver);
        m_kernel = std::make_unique<CPTaskKernel>();
        g_appActive = true;
        g_mouse = 0.0f;
        g_screenWidth = 640;
        g_screenHeight = 480;
    }

    // The task is released and garbage collected while the kernel still exists; then the receiver,
    // log sink, path root and globals are put back for the next test.
    void TearDown() override {
        m_input = nullptr;
        CollectGarbage();
        m_kernel.reset();
        SetInputReceiver(nullptr);
        GetLog()->SetSink(m_oldSink);
        SetPathRoot("");
        g_appActive = true;
        g_mouse = 0.0f;
        g_screenWidth = 640;
        g_screenHeight = 480;
    }

    void WriteFile(const std::string& path, const std::string& text) {
        m_temp.Write(path, text);
    }

    // Each factory call logs system.Create and, unless that entry fails, hands out a CFakeSystem
    // over m_fake, so every device the task opens reports into the same record.
    CNInput::InputSystemFactory FakeFactory() {
        return [this](std::unique_ptr<CInputSystem>& out) {
            const HRESULT result = m_fake.Call("system.Create");
            if (SUCCEEDED(result))
                out = std::make_unique<CFakeSystem>(&m_fake);
            return result;
        };
    }

    // A started task over the fake devices.
    void StartFake() {
        m_input = new CNInput(12, FakeFactory());
        ASSERT_TRUE(m_input->Start());
        // Start's own device calls are dropped, so a test's calls list shows only what its frames
        // do.
        m_fake.calls.clear();
    }

    // One frame with these keys down and this mouse state; what it sent.
    Calls Frame(const std::vector<int>& keys, DIMOUSESTATE mouse = {}) {
        // Keys are cleared first, so any key not listed reads as released in this frame.
        std::memset(m_fake.keys, 0, sizeof(m_fake.keys));
        for (int code : keys)
            m_fake.keys[code] = DI_KEY_DOWN;
        m_fake.mouse = mouse;
        m_receiver.calls.clear();
        m_input->Update();
        return m_receiver.calls;
    }

    // A mouse report with relative x and y counts, wheel movement, and the listed button indices
    // held down.
    static DIMOUSESTATE Mouse(LONG x, LONG y, LONG wheel = 0, std::initializer_list<int> buttons = {}) {
        DIMOUSESTATE state = {x, y, wheel, {}};
        for (int button : buttons)
            state.rgbButtons[button] = DI_KEY_DOWN;
        return state;
    }

    CTempDir m_temp{"quellrun-input"};
    std::vector<std::string> m_log;
    CPLog::Sink m_oldSink;
    CRecordingReceiver m_receiver;
    std::unique_ptr<CPTaskKernel> m_kernel;
    SFakeInput m_fake;
    // Setting it to nullptr drops the test's reference, and CollectGarbage then lets the task and
    // its devices go.
    CPRef<CNInput> m_input;
};

// Key codes as the key table numbers them: for example, LCTRL is the code named LCtrl, which
// ACTIONS binds to fire, and NUM_ENTER is the one named NumPad Enter.
const int ESC = 0x01, BACK = 0x0E, ENTER = 0x1C, LCTRL = 0x1D, KEY_A = 0x1E, KEY_B = 0x30, COMMA = 0x33,
          NUM8 = 0x48, NUM4 = 0x4B, NUM6 = 0x4D, NUM2 = 0x50, NUM_ENTER = 0x9C, UP = 0xC8, LEFT = 0xCB,
          RIGHT = 0xCD, DOWN = 0xD0, LWIN = 0xDB;

// Prefixes of what the receiver logs: bound actions, standard actions that need no binding, and
// the any_key message sent to the script named main.
const std::string ACTION = "action_listener key_action ";
const std::string STANDARD = "action_listener standart_action ";
const std::string ANY_KEY = "to main any_key";

TEST_F(NInputTest, KeyboardFramesSendTheirCommandsInOrder) {
    struct SFrame {
        std::vector<int> keys;
        Calls want;
    };
    // Each case is a run of frames, each listing the keys held and the exact calls expected. A
    // bound key sends action,1 when it goes down, nothing while held and action,0 on release, and
    // a frame with a release ends with any_key. With actions disabled only standard actions and
    // any_key remain. Up reaches the menus as MenuDown and Down as MenuUp. Key assignment reports
    // only the lowest released code, A (0x1E) rather than B (0x30), then ends, so A's next release
    // reports nothing.
    const struct {
        const char* name;
        bool actionsEnabled;
        bool assignKey;
        std::vector<SFrame> frames;
    } cases[] = {
        {"bound key held, no repeats", true, false,
         {{{LCTRL}, {ACTION + "fire,1"}}, {{LCTRL}, {}}, {{}, {ACTION + "fire,0", ANY_KEY}}}},
        {"unbound key", true, false, {{{KEY_A}, {}}, {{}, {ANY_KEY}}}},
        {"actions disabled: standard actions and any_key stay", false, false,
         {{{ESC, LCTRL}, {STANDARD + "escape,1"}}, {{}, {STANDARD + "escape,0", ANY_KEY}}}},
        {"bound Enter: action first, then the standard action and the focus",
         true, false,
         {{{ENTER}, {ACTION + "accept,1", STANDARD + "enter,1", "PressFocused"}},
          {{}, {ACTION + "accept,0", STANDARD + "enter,0", "ReleaseFocused", ANY_KEY}}}},
        {"numeric-pad Enter and Backspace", true, false,
         {{{BACK, NUM_ENTER}, {STANDARD + "backspace,1", STANDARD + "enter,1", "PressFocused"}},
          {{}, {STANDARD + "backspace,0", STANDARD + "enter,0", "ReleaseFocused", ANY_KEY}}}},
        {"arrows: Up is menu down, Down is menu up", true, false,
         {{{UP, LEFT, RIGHT, DOWN},
           {ACTION + "look,1", "MenuDown", STANDARD + "left,1", "MenuLeft", STANDARD + "right,1", "MenuRight", "MenuUp"}},
          {{}, {ACTION + "look,0", STANDARD + "left,0", STANDARD + "right,0", ANY_KEY}}}},
        {"numeric-pad arrows", true, false,
         {{{NUM8, NUM4, NUM6, NUM2},
           {"MenuDown", STANDARD + "left,1", "MenuLeft", STANDARD + "right,1", "MenuRight", "MenuUp"}},
          {{}, {STANDARD + "left,0", STANDARD + "right,0", ANY_KEY}}}},
        {"key-assign reports the lowest release only, then ends", true, true,
         {{{KEY_A, KEY_B}, {}}, {{}, {"interface key_assign A,false", ANY_KEY}}, {{KEY_A}, {}}, {{}, {ANY_KEY}}}},
        {"key-assign of a bound key also sends its action", true, true,
         {{{LCTRL}, {ACTION + "fire,1"}}, {{}, {"interface key_assign LCtrl,false", ACTION + "fire,0", ANY_KEY}}}},
        {"key-assign of a key without a name", true, true,
         {{{LWIN}, {}}, {{}, {"interface key_assign undefined key,false", ANY_KEY}}}},
        {"the comma key stays one field", true, true,
         {{{COMMA}, {ACTION + "comma,1"}}, {{}, {"interface key_assign \",\",false", ACTION + "comma,0", ANY_KEY}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh task for each case, so assignment mode and held keys do not carry over.
        StartFake();
        m_input->SetActionsEnabled(c.actionsEnabled);
        m_input->SetAssignKey(c.assignKey);
        int frame = 0;
        for (const SFrame& f : c.frames) {
            SCOPED_TRACE(frame++);
            EXPECT_EQ(Frame(f.keys), f.want);
        }
        m_input = nullptr;
        CollectGarbage();
    }
}

TEST_F(NInputTest, MouseFramesSendWheelButtonsAndMoves) {
    struct SFrame {
        DIMOUSESTATE mouse;
        Calls want;
    };
    // The wheel sends one command per frame whatever its size: next_weapon when negative,
    // prev_weapon when positive. Right and middle buttons send mouse1 and mouse2 with 0 on press
    // and 1 on release. Moves scale by 1 + g_mouse, so at sensitivity 1 a move of 10, 5 becomes
    // 20, 10, and -3 then takes x to 14. The cursor is clamped to 0..639 and 0..479, and a frame
    // that leaves it in place sends no move.
    const struct {
        const char* name;
        float sensitivity;
        std::vector<SFrame> frames;
    } cases[] = {
        {"wheel: one command per frame, towards the user is next", 0.0f,
         {{Mouse(0, 0, -360), {ACTION + "next_weapon,0"}}, {Mouse(0, 0, 120), {ACTION + "prev_weapon,0"}},
          {Mouse(0, 0, 0), {}}}},
        {"left button goes to the screens only", 0.0f,
         {{Mouse(0, 0, 0, {0}), {"MouseDown 0 0 0"}}, {Mouse(0, 0, 0, {0}), {}}, {Mouse(0, 0), {"MouseUp 0 0 0"}}}},
        {"right and middle buttons send ,0 when pressed and ,1 when released", 0.0f,
         {{Mouse(0, 0, 0, {1, 2}), {"MouseDown 1 0 0", ACTION + "mouse1,0", "MouseDown 2 0 0", ACTION + "mouse2,0"}},
          {Mouse(0, 0, 0, {2}), {"MouseUp 1 0 0", ACTION + "mouse1,1"}},
          {Mouse(0, 0), {"MouseUp 2 0 0", ACTION + "mouse2,1"}}}},
        {"one pixel per count; the move first, then the buttons at the new position", 0.0f,
         {{Mouse(10, 5, 0, {0}), {"MouseMove 10 5", "MouseDown 0 10 5"}}, {Mouse(0, 0, 0, {0}), {}}}},
        {"sensitivity 1 doubles the move", 1.0f, {{Mouse(10, 5), {"MouseMove 20 10"}}, {Mouse(-3, 0), {"MouseMove 14 10"}}}},
        {"the cursor stays on the screen", 0.0f,
         {{Mouse(100000, 5), {"MouseMove 639 5"}},
          {Mouse(100000, 0), {}},
          {Mouse(-100000, 100000), {"MouseMove 0 479"}},
          {Mouse(-5, -100000), {"MouseMove 0 0"}},
          {Mouse(-5, -5), {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before StartFake, so the new task runs under this case's sensitivity from its first
        // frame.
        g_mouse = c.sensitivity;
        StartFake();
        int frame = 0;
        for (const SFrame& f : c.frames) {
            SCOPED_TRACE(frame++);
            EXPECT_EQ(Frame({}, f.mouse), f.want);
        }
        m_input = nullptr;
        CollectGarbage();
    }
}

// With g_mouse 0.5 each count moves the cursor 1.5 pixels, and GetCursorPos drops the fraction
// rather than rounding.
TEST_F(NInputTest, CursorPositionIsTruncated) {
    g_mouse = 0.5f;
    StartFake();
    Frame({}, Mouse(5, 3));   // 7.5, 4.5
    int x = 0, y = 0;
    m_input->GetCursorPos(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 4);
}

// Failed reads must not release held keys, move the cursor or send wheel commands, even though the
// fakes fill their buffers with junk, and the devices are acquired again.
TEST_F(NInputTest, FailedReadsChangeNothingAndReacquire) {
    StartFake();
    Frame({LCTRL}, Mouse(10, 10));
    m_fake.calls.clear();

    // The devices leave garbage in the buffers: nothing of it may show.
    m_fake.mouseRead = DIERR_INPUTLOST;
    m_fake.keyboardRead = DIERR_INPUTLOST;
    EXPECT_EQ(Frame({}, Mouse(50, 50, 120)), Calls{});
    EXPECT_EQ(m_fake.calls, (Calls{"mouse.Acquire", "keyboard.Acquire", "mouse.Acquire", "keyboard.Acquire",
                                   "keyboard.Acquire"}));

    // A held mouse button reads as released in a failed frame.
    m_fake.mouseRead = DI_OK;
    m_fake.keyboardRead = DI_OK;
    Frame({LCTRL}, Mouse(0, 0, 0, {1}));
    m_fake.mouseRead = DIERR_NOTACQUIRED;
    // The cursor is still at 10, 10 because the failed frame's 50, 50 was ignored, and the right
    // button's release sends mouse1,1 as any release would.
    EXPECT_EQ(Frame({LCTRL}, Mouse(0, 0, 0, {1})), (Calls{"MouseUp 1 10 10", ACTION + "mouse1,1"}));

    m_fake.mouseRead = DI_OK;
    // LCtrl stayed held through the failed keyboard frame, so its release sends fire,0 only now.
    EXPECT_EQ(Frame({}), (Calls{ACTION + "fire,0", ANY_KEY}));
}

// Start creates the system, then the keyboard and mouse, each given a data format, a cooperative
// level and an acquire. It then asks for a controller and sets each of its axes to -1000..1000,
// with no acquire for the controller at start.
TEST_F(NInputTest, StartOpensTheDevicesAndAControllerIfThereIsOne) {
    m_fake.hasController = true;
    m_input = new CNInput(12, FakeFactory());
    ASSERT_TRUE(m_input->Start());
    EXPECT_EQ(g_input, m_input.Get());
    EXPECT_EQ(m_fake.calls,
              (Calls{"system.Create", "system.Create_keyboard", "keyboard.SetDataFormat", "keyboard.SetCooperativeLevel",
                     "keyboard.Acquire", "system.Create_mouse", "mouse.SetDataFormat", "mouse.SetCooperativeLevel",
                     "mouse.Acquire", "system.CreateFirstController", "controller.SetDataFormat",
                     "controller.SetCooperativeLevel", "controller.SetAxisRange0(-1000,1000)",
                     "controller.SetAxisRange1(-1000,1000)", "controller.SetAxisRange2(-1000,1000)"}));
    EXPECT_FALSE(m_input->Start());   // already running

    // The controller is polled and acquired every frame; an inactive application lets go of all.
    m_fake.calls.clear();
    Frame({});
    EXPECT_EQ(m_fake.calls, (Calls{"mouse.Acquire", "keyboard.Acquire", "controller.Poll", "controller.Acquire"}));
    m_fake.calls.clear();
    g_appActive = false;
    Frame({});
    EXPECT_EQ(m_fake.calls, (Calls{"mouse.Unacquire", "keyboard.Unacquire", "controller.Unacquire"}));

    // Stop leaves the devices open; the last reference releases them and clears the global.
    m_input->Stop();
    EXPECT_EQ(m_fake.liveDevices, 3);
    m_input = nullptr;
    CollectGarbage();
    EXPECT_EQ(m_fake.liveDevices, 0);
    EXPECT_EQ(g_input, nullptr);
}

// A failing step in creating the system, the keyboard, the mouse or an opened controller makes
// Start fail with one log line beginning DXError if, and releases every device already made. A
// controller list that cannot be read, or no controller at all, still starts with no log line.
TEST_F(NInputTest, StartFailsOnAnyDeviceFailureButNotWithoutAController) {
    const struct {
        const char* failing;   // empty: nothing fails
        HRESULT result;
        bool hasController;
        bool wantStart;
    } cases[] = {
        {"", DI_OK, false, true},
        {"system.CreateFirstController", DIERR_GENERIC, true, true},   // the list cannot be read
        {"system.Create", DIERR_DEVICENOTREG, false, false},
        {"system.Create_keyboard", DIERR_GENERIC, false, false},
        {"keyboard.SetCooperativeLevel", DIERR_INVALIDPARAM, false, false},
        {"mouse.SetDataFormat", DIERR_INVALIDPARAM, false, false},
        {"mouse.Acquire", DIERR_OTHERAPPHASPRIO, false, false},
        {"controller.SetDataFormat", DIERR_INVALIDPARAM, true, false},
        {"controller.SetCooperativeLevel", DIERR_INVALIDPARAM, true, false},
        {"controller.SetAxisRange1", DIERR_INVALIDPARAM, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        // A fresh fake for each case, so no failure entry or call record is left from the previous
        // case.
        m_fake = SFakeInput();
        m_fake.hasController = c.hasController;
        // CreateFirstController reads controllerList rather than failures, so that case is set
        // there.
        if (std::string(c.failing) == "system.CreateFirstController")
            m_fake.controllerList = c.result;
        else if (c.failing[0])
            m_fake.failures[c.failing] = c.result;
        m_log.clear();
        m_input = new CNInput(12, FakeFactory());
        EXPECT_EQ(m_input->Start(), c.wantStart);
        EXPECT_EQ(m_input->IsRunning(), c.wantStart);
        if (c.wantStart) {
            EXPECT_TRUE(m_log.empty());
        } else {
            ASSERT_EQ(m_log.size(), 1u);
            EXPECT_EQ(m_log[0].rfind("DXError if ", 0), 0u) << m_log[0];
        }
        m_input = nullptr;
        CollectGarbage();
        EXPECT_EQ(m_fake.liveDevices, 0);
    }
}

// Bindings that cannot be used leave the task running without any, with one line that says
// why: the keys that need no binding still answer, and a file loaded later binds again. A fifo
// in the file's place is taken as missing at once, and told as what it is.
TEST_F(NInputTest, StartsWithoutBindingsWhenActionsFileCannotBeUsed) {
    // Compared by address, so the fifo case is told apart from real text by pointer.
    const char* const FIFO = "(fifo)";
    const std::string missing = "[Input] Actions.cfg is missing or cannot be read: the game starts without key bindings";
    const std::string bindsNone = "[Input] Actions.cfg binds no key: the game starts without key bindings";
    const std::string host = m_temp.Host("Actions.cfg");
    const struct {
        const char* name;
        const char* text;   // null: no file
        std::vector<std::string> lines;   // the last lines told
    } cases[] = {
        {"missing", nullptr, {missing}},
        {"empty", "", {bindsNone}},
        {"garbled", "\x89PNG\x1a\x01\x02;;;\nfire,Fire,LCtrl,false\n", {bindsNone}},
        {"unknown keys", "fire;Fire;Ctrl-L;false\nlook;Look;undefined key;false\n", {bindsNone}},
        {"a fifo", FIFO, {"[File] \"" + host + "\" is a fifo, not a file: taken as missing", missing}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(host);
        if (c.text == FIFO)
            ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::FIFO, host));
        else if (c.text)
            WriteFile("Actions.cfg", c.text);
        m_log.clear();
        m_input = new CNInput(12, FakeFactory());
        bool isStarted = false;
        // Start runs under a time limit, so a start stuck opening the fifo makes EndsWithin false
        // instead of hanging the test.
        EXPECT_TRUE(filefaults::EndsWithin(filefaults::FIFO_LIMIT, host, [&] { isStarted = m_input->Start(); }))
            << "the start waited on the fifo";
        ASSERT_TRUE(isStarted);
        EXPECT_TRUE(m_input->IsActionsFileUnusable());
        EXPECT_TRUE(m_input->GetBindings().GetActionList().empty());
        EXPECT_TRUE(m_input->GetBindings().GetActionMap().empty());
        // After a line for each line that binds nothing.
        ASSERT_GE(m_log.size(), c.lines.size());
        EXPECT_EQ(std::vector<std::string>(m_log.end() - static_cast<std::ptrdiff_t>(c.lines.size()), m_log.end()), c.lines);
        Frame({});
        // Without bindings LCtrl sends nothing, yet Enter still gives its standard action and the
        // focus press.
        EXPECT_EQ(Frame({LCTRL, ENTER}), (Calls{STANDARD + "enter,1", "PressFocused"}));
        WriteFile("Other.cfg", "fire;Fire;LCtrl;false\n");
        ASSERT_EQ(m_input->LoadActions("Other.cfg"), 0);
        // LCtrl was pressed before the new file bound it, yet its release now sends fire,0, after
        // the Enter release and before any_key.
        EXPECT_EQ(Frame({}), (Calls{STANDARD + "enter,0", "ReleaseFocused", ACTION + "fire,0", ANY_KEY}));
        m_input = nullptr;
        CollectGarbage();
    }
    std::filesystem::remove(host);
    // With a usable Actions.cfg back, a normal start must clear the unusable flag.
    WriteFile("Actions.cfg", ACTIONS);
    StartFake();
    EXPECT_FALSE(m_input->IsActionsFileUnusable());
}

// A file loaded after start replaces the bindings, so LCtrl now sends jump instead of fire.
TEST_F(NInputTest, ReloadedBindingsApplyFromTheNextFrame) {
    StartFake();
    WriteFile("Other.cfg", "jump;Jump;LCtrl;false\n");
    ASSERT_EQ(m_input->LoadActions("Other.cfg"), 0);
    EXPECT_EQ(Frame({LCTRL}), Calls{ACTION + "jump,1"});
}

// The default receiver: commands through the script manager's routes, "mouse_move" for the
// screens' mouse move, and nothing else for the screens.
TEST_F(NInputTest, DefaultReceiverSendsThroughTheScriptRoutes) {
    // The listener and screen lines carry the category names the commands use, action_listener and
    // interface. Each script only loops on Update, so it stays running to receive.
    WriteFile("Data/Scripts/list.dat",
              "main t_system\n"
              "listener t_interface action_listener\n"
              "screen t_interface interface\n");
    for (const char* name : {"main", "listener", "screen"})
        WriteFile(std::string("Data/Scripts/") + name + ".lua", "while true do Update() end\n");
    auto manager = std::make_unique<CPScriptManager>();
    ASSERT_TRUE(manager->LoadList());
    for (const char* name : {"main", "listener", "screen"})
        ASSERT_TRUE(manager->GetScript(name)->Start());

    // With no receiver set, the task uses the default one under test.
    SetInputReceiver(nullptr);
    StartFake();
    // Frame one presses LCtrl with the left and right buttons and moves by 64, 48; frame two
    // releases them all.
    Frame({LCTRL}, Mouse(64, 48, 0, {0, 1}));
    Frame({}, Mouse(0, 0));

    auto drain = [&](const char* name) {
        Calls messages;
        CPRef<CPLuaScript> script = manager->GetScript(name);
        while (script->SetNextCommand()) {
            std::string text = script->GetCurrentMessage()->command;
            for (const std::string& param : script->GetCurrentMessage()->params)
                text += " " + param;
            messages.push_back(text);
        }
        return messages;
    };
    // In each frame the right button's mouse1 comes before fire, the left button adds nothing for
    // the listener, and the screen receives only the move.
    EXPECT_EQ(drain("listener"), (Calls{"key_action mouse1 0", "key_action fire 1", "key_action mouse1 1",
                                        "key_action fire 0"}));
    // A move of 64, 48 on the 640 by 480 screen arrives as the fractions 0.10 and 0.10.
    EXPECT_EQ(drain("screen"), (Calls{"mouse_move 0.10 0.10"}));
    EXPECT_EQ(drain("main"), (Calls{"any_key"}));

    m_input = nullptr;
    manager.reset();
}

// The task over the real SDL devices: events pushed into SDL's queue and pumped here, as the
// main window's pump would.
TEST_F(NInputTest, RealDevicesTurnSdlEventsIntoCommands) {
    // The offscreen driver gives SDL video without a display, and the hidden 640 by 480 window
    // matches the fixture's screen size.
    ASSERT_EQ(setenv("SDL_VIDEODRIVER", "offscreen", 1), 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("Quellrun", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    m_kernel->SetMainWindow(window);

    m_input = new CNInput(12);
    ASSERT_TRUE(m_input->Start());

    // Pushed events reach the devices only once pumped, so the queue is drained before Update
    // reads the state.
    auto frame = [&](std::initializer_list<SDL_Event> events) {
        for (SDL_Event event : events)
            SDL_PushEvent(&event);
        SDL_Event drained;
        while (SDL_PollEvent(&drained)) {
        }
        m_receiver.calls.clear();
        m_input->Update();
        return m_receiver.calls;
    };
    auto key = [](Uint32 type, SDL_Scancode scancode) {
        SDL_Event event = {};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        return event;
    };
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 30;
    motion.motion.yrel = 20;
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;   // towards the user
    SDL_Event right = {};
    right.type = SDL_MOUSEBUTTONDOWN;
    right.button.button = SDL_BUTTON_RIGHT;

    // Within a frame the wheel comes first, then the move, then the buttons at the moved position,
    // and keys last; a wheel of -2 gives one next_weapon.
    EXPECT_EQ(frame({key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL), motion, wheel, right}),
              (Calls{ACTION + "next_weapon,0", "MouseMove 30 20", "MouseDown 1 30 20", ACTION + "mouse1,0",
                     ACTION + "fire,1"}));
    EXPECT_EQ(frame({}), Calls{});
    EXPECT_EQ(frame({key(SDL_KEYUP, SDL_SCANCODE_LCTRL), key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER)}),
              (Calls{ACTION + "fire,0", STANDARD + "enter,1", "PressFocused", ANY_KEY}));
    // A tap shorter than a frame: pressed in the frame after it, released in the next.
    EXPECT_EQ(frame({key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL), key(SDL_KEYUP, SDL_SCANCODE_LCTRL)}),
              (Calls{ACTION + "fire,1"}));
    EXPECT_EQ(frame({}), (Calls{ACTION + "fire,0", ANY_KEY}));

    // The task is dropped before its window is destroyed and SDL shut down.
    m_input = nullptr;
    CollectGarbage();
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}
