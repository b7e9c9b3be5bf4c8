// The input task's frames reach the screens through the interface receiver.
#include "Interface/PInterfaceInputReceiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PTaskKernel.h"
#include "Input/NInput.h"
#include "Interface/PButton.h"
#include "InterfaceTestSupport.h"
#include "Platform/Input/InputSystem.h"

namespace {

using Lines = std::vector<std::string>;

// What the fake keyboard and mouse report in the next frame.
struct SFakeState {
    BYTE keys[DI_KEYBOARD_STATE_SIZE] = {};
    DIMOUSESTATE mouse = {};
};

class CFakeDevice : public CInputDevice {
public:
    CFakeDevice(SFakeState* state, bool isMouse) : m_state(state), m_isMouse(isMouse) {}
    HRESULT SetDataFormat(DIDataFormat) override { return DI_OK; }
    HRESULT SetCooperativeLevel(void*, DWORD) override { return DI_OK; }
    HRESULT Acquire() override { return DI_OK; }
    HRESULT Unacquire() override { return DI_OK; }
    HRESULT Poll() override { return DI_NOEFFECT; }
    DWORD GetAxisCount() const override { return 0; }
    HRESULT SetAxisRange(DWORD, LONG, LONG) override { return DIERR_INVALIDPARAM; }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (m_isMouse)
            std::memcpy(data, &m_state->mouse, size);
        else
            std::memcpy(data, m_state->keys, size);
        return DI_OK;
    }

private:
    SFakeState* m_state;
    bool m_isMouse;
};

class CFakeSystem : public CInputSystem {
public:
    explicit CFakeSystem(SFakeState* state) : m_state(state) {}
    HRESULT CreateKeyboard(std::unique_ptr<CInputDevice>& out) override {
        out = std::make_unique<CFakeDevice>(m_state, false);
        return DI_OK;
    }
    HRESULT CreateMouse(std::unique_ptr<CInputDevice>& out) override {
        out = std::make_unique<CFakeDevice>(m_state, true);
        return DI_OK;
    }
    HRESULT CreateFirstController(std::unique_ptr<CInputDevice>&) override { return DI_NOEFFECT; }

private:
    SFakeState* m_state;
};

// The interface receiver with the input task's own commands recorded into the same sink.
class CRecordingReceiver : public CPInterfaceInputReceiver {
public:
    explicit CRecordingReceiver(CRecordingSink* sink) : m_sink(sink) {}
    void SendCommandByCategory(const std::string& category, const std::string& command,
                               const std::string& params) override {
        m_sink->SendCommandByCategory(category, command, params);
    }
    void SendCommandByName(const std::string& name, const std::string& command, const std::string& params) override {
        m_sink->lines.push_back("to " + name + " " + command + (params.empty() ? "" : " " + params));
    }

private:
    CRecordingSink* m_sink;
};

constexpr int ENTER = 0x1C;

class PInterfaceInputReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_data.Put("Actions.cfg", "fire;Fire;LCtrl;false\n");
        g_appActive = true;
        g_mouse = 0.0f;
        SetInputReceiver(&m_receiver);
        m_input = new CNInput(12, [this](std::unique_ptr<CInputSystem>& out) {
            out = std::make_unique<CFakeSystem>(&m_fake);
            return DI_OK;
        });
        ASSERT_TRUE(m_input->Start());
    }
    void TearDown() override {
        SetInputReceiver(nullptr);
        m_screens.clear();
        m_input = nullptr;
        CollectGarbage();
    }

    // What one input frame sent, with the mouse moved by (dx, dy), these mouse buttons and
    // keys down.
    Lines Frame(LONG dx, LONG dy, std::vector<int> buttons = {}, std::vector<int> keys = {}) {
        m_fake = SFakeState();
        m_fake.mouse.lX = dx;
        m_fake.mouse.lY = dy;
        for (int button : buttons)
            m_fake.mouse.rgbButtons[button] = DI_KEY_DOWN;
        for (int key : keys)
            m_fake.keys[key] = DI_KEY_DOWN;
        m_sink.Take();
        m_input->Update();
        return m_sink.Take();
    }

    CPInterface* Screen(const std::string& button) {
        m_screens.push_back(ScreenFromText(ScreenHeader() + ButtonBlock(button) + WindowBlock("cursor 0,0,8,8,0,0,8,8")));
        return m_screens.back().Get();
    }

    CTempDataFolder m_data;
    SScreenSizeGuard m_size{1024, 768};
    CRecordingSink m_sink;
    CRecordingReceiver m_receiver{&m_sink};
    CPTaskKernel m_kernel;
    SFakeState m_fake;
    CPRef<CNInput> m_input;
    std::vector<CPRef<CPInterface>> m_screens;
};

TEST_F(PInterfaceInputReceiverTest, InputFramesDriveTheScreens) {
    CPInterface* screen = Screen("ok 100,100,50,20,0,0,16,16");
    screen->SilentActivate(450);
    CPButton* ok = static_cast<CPButton*>(screen->FindControl("ok"));

    // One "mouse_move", sent by the screens' broadcast before they handle the move.
    EXPECT_EQ(Frame(120, 105), (Lines{"interface mouse_move 0.12,0.14", "interface mouse_button_over ok"}));
    EXPECT_EQ(Frame(0, 0, {0}), (Lines{"to - button_down ok"}));
    EXPECT_EQ(ok->GetState(), CPButton::STATE_PRESSED);
    EXPECT_EQ(Frame(0, 0), (Lines{"to - button ok"}));

    // Enter presses and releases the focused button.
    EXPECT_EQ(Frame(0, 0, {}, {ENTER}), (Lines{"action_listener standart_action enter,1", "to - button_down ok"}));
    EXPECT_EQ(ok->GetState(), CPButton::STATE_PRESSED);
    EXPECT_EQ(Frame(0, 0), (Lines{"action_listener standart_action enter,0", "to - button ok", "to main any_key"}));

    // A screen activated now gets the task's cursor position replayed.
    CPInterface* later = Screen("there 110,100,50,20,0,0,16,16");
    m_sink.Take();
    later->Activate(450);
    EXPECT_EQ(m_sink.Take(), (Lines{"interface mouse_move 0.12,0.14", "interface mouse_button_over there",
                                    "interface mouse_button_over ok"}));
    EXPECT_EQ(later->GetCurrentCursor()->GetPosition(), D3DXVECTOR3(120, 105, 0));
}

// A press or a release read in the frame whose move brought the pointer onto a button, or took
// it off, goes to the control under the pointer there: a click made as the pointer arrives acts,
// and one let go as the pointer leaves does not.
TEST_F(PInterfaceInputReceiverTest, AClickMadeAsThePointerArrivesReachesTheButtonThere) {
    CPInterface* screen = Screen("ok 100,100,50,20,0,0,16,16");
    screen->SilentActivate(450);

    // From the corner onto the button, pressed in the same read, let go in the next.
    EXPECT_EQ(Frame(120, 105, {0}), (Lines{"interface mouse_move 0.12,0.14", "interface mouse_button_over ok",
                                          "to - button_down ok"}));
    EXPECT_EQ(Frame(0, 0), (Lines{"to - button ok"}));

    // Off the button and let go in the same read: the release reaches no button.
    EXPECT_EQ(Frame(0, 0, {0}), (Lines{"to - button_down ok"}));
    EXPECT_EQ(Frame(200, 0), (Lines{"interface mouse_move 0.31,0.14", "interface mouse_button_out ok"}));
}

TEST_F(PInterfaceInputReceiverTest, InstallPutsTheInterfaceReceiverInPlace) {
    SetInputReceiver(nullptr);
    CNInputReceiver* original = GetInputReceiver();
    InstallInterfaceInputReceiver();
    InstallInterfaceInputReceiver();
    CNInputReceiver* installed = GetInputReceiver();
    EXPECT_NE(dynamic_cast<CPInterfaceInputReceiver*>(installed), nullptr);
    EXPECT_NE(installed, original);

    // The installed receiver sends "mouse_move" once and hands the move to the screens.
    CPInterface* screen = Screen("ok 0,0,50,20,0,0,16,16");
    screen->SilentActivate(450);
    m_sink.Take();
    m_input->Update();   // no change: nothing
    EXPECT_EQ(Frame(10, 10), (Lines{"interface mouse_move 0.01,0.01", "interface mouse_button_over ok"}));

    UninstallInterfaceInputReceiver();
    EXPECT_EQ(GetInputReceiver(), original);
    // Someone else's receiver stays.
    SetInputReceiver(&m_receiver);
    UninstallInterfaceInputReceiver();
    EXPECT_EQ(GetInputReceiver(), &m_receiver);
}

}  // namespace
