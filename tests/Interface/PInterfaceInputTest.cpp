// Interface navigation: hover, clicks, keyboard focus, menu keys and the broadcasts across
// screens, with every command they send.
#include "Interface/PInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PTaskKernel.h"
#include "Interface/PButton.h"
#include "Interface/PWindow.h"
#include "InterfaceTestSupport.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/Host/PScriptManager.h"

namespace {

using Lines = std::vector<std::string>;

// A panel under three buttons stacked vertically, and a cursor. On 1024 x 768 the panel covers
// (-0.5, -0.5) to (399.5, 299.5), the buttons x 9.5 to 109.5 and y 9.5-29.5, 39.5-59.5 and
// 69.5-89.5.
std::string MenuText(const std::string& script = "menu") {
    // The cursor window comes last, and SetCursor("cursor") below switches back to it. The script
    // name is what commands to the screen address, as in "to menu button first".
    return ScreenHeader(script) + WindowBlock("panel 0,0,400,300,0,0,16,16") +
           ButtonBlock("first 10,10,100,20,0,0,16,16") + ButtonBlock("second 10,40,100,20,0,0,16,16") +
           ButtonBlock("third 10,70,100,20,0,0,16,16") + WindowBlock("cursor 0,0,8,8,0,0,8,8");
}

// Moves are reported as fractions of the 1024 x 768 screen with two decimals. (200, 200) gives
// 200/1024 = 0.195 → 0.20 and 200/768 = 0.260 → 0.26.
const std::string MOVE = "interface mouse_move ";

class PInterfaceInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both script names are registered as interface scripts whose Lua loops on Update, so a
        // started script stays running and can receive commands.
        m_data.Put("Data/Scripts/list.dat", "menu t_interface interface\nother t_interface interface\n");
        m_data.Put("Data/Scripts/menu.lua", "while true do Update() end\n");
        m_data.Put("Data/Scripts/other.lua", "while true do Update() end\n");
        // The list must load before any screen naming menu or other is built.
        ASSERT_TRUE(m_scripts->LoadList());
    }
    void TearDown() override {
        // Screens are released first, then the script manager, then the kernel; CollectGarbage
        // then frees what they dropped.
        m_screens.clear();
        m_scripts.reset();
        m_kernel.reset();
        CollectGarbage();
    }

    // An active screen; the activation's own commands are taken away.
    CPInterface* Active(const std::string& text) {
        m_screens.push_back(ScreenFromText(text));
        m_screens.back()->SilentActivate(450);
        // The reference the activation takes for the screen's script, which never gives it back here.
        if (m_screens.back()->GetScript())
            ScriptGiveBackReference(m_screens.back().Get());
        // Drops what the activation sent, so each test starts with an empty sink.
        m_sink.Take();
        return m_screens.back().Get();
    }

    // What one step of input sent.
    Lines Step(const std::function<void()>& action) {
        // Clearing first leaves only what the action sent in the returned lines.
        m_sink.Take();
        action();
        return m_sink.Take();
    }

    static CPButton* Button(CPInterface* screen, const char* name) {
        return static_cast<CPButton*>(screen->FindControl(name));
    }
    static std::string Hovered(CPInterface* screen) {
        // Returns a name string, with "(none)" when nothing is hovered, so expectations can
        // compare text.
        return screen->GetHovered() ? screen->GetHovered()->GetName() : "(none)";
    }

    CTempDataFolder m_data;
    CRecordingSink m_sink;
    SScreenSizeGuard m_size{1024, 768};
    // Held by unique_ptr so TearDown can destroy the script manager before the kernel.
    std::unique_ptr<CPTaskKernel> m_kernel = std::make_unique<CPTaskKernel>();
    std::unique_ptr<CPScriptManager> m_scripts = std::make_unique<CPScriptManager>();
    std::vector<CPRef<CPInterface>> m_screens;
};

TEST_F(PInterfaceInputTest, HoverFollowsTheMouseOverButtonsAndWindows) {
    CPInterface* screen = Active(MenuText());
    const struct {
        float x, y;
        Lines want;
        const char* hovered;
    } moves[] = {
        {200, 200, {MOVE + "0.20,0.26", "interface mouse_window_over panel"}, "panel"},
        {210, 200, {MOVE + "0.21,0.26", "interface mouse_window_over panel"}, "panel"},
        // The panel still holds the point: replaced without a mouse-out.
        {50, 20, {MOVE + "0.05,0.03", "interface mouse_button_over first"}, "first"},
        {60, 21, {MOVE + "0.06,0.03", "interface mouse_button_over first"}, "first"},
        {60, 50, {MOVE + "0.06,0.07", "interface mouse_button_out first", "interface mouse_button_over second"}, "second"},
        {300, 200, {MOVE + "0.29,0.26", "interface mouse_button_out second", "interface mouse_window_over panel"}, "panel"},
        {512, 384, {MOVE + "0.50,0.50", "interface mouse_window_out panel"}, "(none)"},
        {513, 384, {MOVE + "0.50,0.50"}, "(none)"},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.y));
        // Each move sends one mouse_move, then over or out for the hovered control. Over is
        // re-sent on every move that stays on a control, and out only when leaving it. Leaving the
        // panel, which ends at 399.5, hovers nothing. Example: (300, 200) gives 300/1024 = 0.293 →
        // 0.29.
        EXPECT_EQ(Step([&] { BroadcastMouseMove(m.x, m.y); }), m.want);
        EXPECT_EQ(Hovered(screen), m.hovered);
        // The cursor object follows every move, including those that hover nothing.
        EXPECT_EQ(screen->GetCurrentCursor()->GetPosition(), D3DXVECTOR3(m.x, m.y, 0));
        EXPECT_EQ(screen->GetCursorX(), m.x);
    }
    // The hovered look is what the quads show.
    BroadcastMouseMove(50, 20);
    EXPECT_EQ(Button(screen, "first")->GetState(), CPButton::STATE_HOVERED);
    // Vertex 4 is first's top-left in the screen's quads (panel 0–3, first 4–7), so the screen
    // shows the button's current look with its hovered u.
    EXPECT_EQ(screen->GetQuads()->GetVertices()[4].u, Button(screen, "first")->GetVertices()[0].u);
}

TEST_F(PInterfaceInputTest, ClicksReleaseOnlyWhereTheyStay) {
    CPInterface* screen = Active(MenuText());
    CPButton* first = Button(screen, "first");
    const struct {
        const char* name;
        std::vector<std::function<void()>> steps;
        std::vector<Lines> want;
        int finalState;
    } cases[] = {
        {"press, move off, release: no command",
         {[] { BroadcastMouseMove(50, 20); }, [] { BroadcastMouseDown(0, 50, 20); }, [] { BroadcastMouseMove(500, 500); },
          [] { BroadcastMouseUp(0, 500, 500); }},
         {{MOVE + "0.05,0.03", "interface mouse_button_over first"},
          {"to menu button_down first"},
          {MOVE + "0.49,0.65", "interface mouse_button_out first"},
          {}},
         CPButton::STATE_NORMAL},
        {"press, move within, release: the hovered look, then the button",
         {[] { BroadcastMouseMove(50, 20); }, [] { BroadcastMouseDown(0, 50, 20); }, [] { BroadcastMouseMove(55, 22); },
          [] { BroadcastMouseUp(0, 55, 22); }},
         {{MOVE + "0.05,0.03", "interface mouse_button_over first"},
          {"to menu button_down first"},
          {MOVE + "0.05,0.03", "interface mouse_button_over first"},
          {"to menu button first"}},
         CPButton::STATE_HOVERED},
        {"right button over a button: nothing",
         {[] { BroadcastMouseMove(50, 20); }, [] { BroadcastMouseDown(1, 50, 20); }, [] { BroadcastMouseUp(1, 50, 20); }},
         {{MOVE + "0.05,0.03", "interface mouse_button_over first"}, {}, {}},
         CPButton::STATE_HOVERED},
        {"right button over a window: the window with the point",
         {[] { BroadcastMouseMove(200, 250); }, [] { BroadcastMouseUp(1, 100, 200); }},
         {{MOVE + "0.20,0.33", "interface mouse_button_out first", "interface mouse_window_over panel"},
          {"to menu window panel,100.00,200.00"}},
         CPButton::STATE_NORMAL},
    };
    // The cases share one screen and run in order, so each starts where the last one left off.
    // Case 4's button_out first comes from case 3 leaving first hovered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.steps.size(), c.want.size());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            // In case 1 the move to (500, 500) gives 500/1024 = 0.488 → 0.49 and 500/768 = 0.651 →
            // 0.65. The release there, off the pressed button, sends nothing.
            EXPECT_EQ(Step(c.steps[i]), c.want[i]);
        }
        // A left release on the button returns it to HOVERED. A right-button release over a window
        // sends "window" with the release point (100, 200), not the hovered point, at two
        // decimals.
        EXPECT_EQ(first->GetState(), c.finalState);
    }
}

TEST_F(PInterfaceInputTest, OverlappingButtonsKeepTheLowerOnesLook) {
    CPInterface* screen = Active(ScreenHeader("menu") + ButtonBlock("low 10,10,100,20,0,0,16,16") +
                                 ButtonBlock("high 50,10,100,20,0,0,16,16") + WindowBlock("cursor 0,0,8,8,0,0,8,8"));
    // (20, 20) is on low only. (60, 20) is on both buttons, and high, listed later, wins the hit.
    BroadcastMouseMove(20, 20);
    EXPECT_EQ(Step([] { BroadcastMouseMove(60, 20); }), (Lines{MOVE + "0.06,0.03", "interface mouse_button_over high"}));
    EXPECT_EQ(Button(screen, "low")->GetState(), CPButton::STATE_HOVERED) << "replaced without a mouse-out";
    EXPECT_EQ(Hovered(screen), "high");
}

TEST_F(PInterfaceInputTest, HiddenAndDisabledControlsAreNotHit) {
    // The trailing false makes the first button hidden; the second is disabled after loading.
    CPInterface* screen = Active(ScreenHeader("menu") + ButtonBlock("hidden 10,10,100,20,0,0,16,16,false") +
                                 ButtonBlock("off 10,40,100,20,0,0,16,16") + WindowBlock("cursor 0,0,8,8,0,0,8,8"));
    screen->FindControl("off")->SetEnabled(false);
    EXPECT_EQ(screen->GetQuads()->GetVertices().size(), 4u) << "the disabled button is drawn, the hidden one not";
    EXPECT_EQ(Step([] { BroadcastMouseMove(20, 20); }), (Lines{MOVE + "0.02,0.03"}));
    EXPECT_EQ(Step([] { BroadcastMouseMove(20, 50); }), (Lines{MOVE + "0.02,0.07"}));
    // Focus skips both buttons, and with no qualifying button it sends nothing.
    EXPECT_EQ(Step([] { BroadcastFocusNext(); }), Lines{});
    EXPECT_EQ(Hovered(screen), "(none)");
}

TEST_F(PInterfaceInputTest, FocusCyclesOverEnabledVisibleButtons) {
    CPInterface* screen = Active(MenuText());
    const struct {
        bool isNext;
        Lines want;
        const char* hovered;
    } steps[] = {
        {true, {"interface mouse_button_over first"}, "first"},
        {true, {"interface mouse_button_out first", "interface mouse_button_over second"}, "second"},
        {true, {"interface mouse_button_out second", "interface mouse_button_over third"}, "third"},
        {true, {"interface mouse_button_out third", "interface mouse_button_over first"}, "first"},
        {false, {"interface mouse_button_out first", "interface mouse_button_over third"}, "third"},
        {false, {"interface mouse_button_out third", "interface mouse_button_over second"}, "second"},
    };
    // Next wraps from third to first, and Previous from first to third. Each change sends out for
    // the old button, then over for the new one.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.hovered);
        EXPECT_EQ(Step([&] { s.isNext ? BroadcastFocusNext() : BroadcastFocusPrevious(); }), s.want);
        EXPECT_EQ(Hovered(screen), s.hovered);
    }
    // One qualifying button: the focus stays and it is told again.
    screen->FindControl("first")->SetEnabled(false);
    screen->FindControl("third")->SetVisible(false);
    // With only second qualifying, either direction lands on it again: over is re-sent without an
    // out.
    EXPECT_EQ(Step([] { BroadcastFocusNext(); }), (Lines{"interface mouse_button_over second"}));
    EXPECT_EQ(Step([] { BroadcastFocusPrevious(); }), (Lines{"interface mouse_button_over second"}));

    // Without a focused button FocusPrevious starts from the last one.
    screen->FindControl("third")->SetVisible(true);
    // ClearHovered removes the focus, so Previous starts from the end of the list.
    screen->ClearHovered();
    EXPECT_EQ(Step([] { BroadcastFocusPrevious(); }), (Lines{"interface mouse_button_over third"}));
}

TEST_F(PInterfaceInputTest, FocusPointsJustInsideTheButtonsCorner) {
    // A later window whose bottom edge runs along the second button's top edge: the point
    // (x + 2, y) used for a button reached from an unfocused start lies on it, (x + 1, y + 1)
    // does not.
    CPInterface* screen = Active(ScreenHeader("menu") + ButtonBlock("first 10,10,100,20,0,0,16,16") +
                                 ButtonBlock("second 10,40,100,20,0,0,16,16") + WindowBlock("cover 0,0,200,40,0,0,16,16"));
    screen->FindControl("first")->SetEnabled(false);
    // With first disabled and nothing focused, Next targets second at (x + 2, y) = (12, 40).
    // cover, later in the file, takes that point, so over goes to cover and nothing stays hovered.
    EXPECT_EQ(Step([] { BroadcastFocusNext(); }), (Lines{"interface mouse_window_over cover"}));
    EXPECT_EQ(Hovered(screen), "(none)") << "a window never stays hovered by focus";
    // The window is not kept, so Previous also starts unfocused, picks second again as the only
    // qualifying button and hits cover the same way.
    EXPECT_EQ(Step([] { BroadcastFocusPrevious(); }), (Lines{"interface mouse_window_over cover"}));

    // Reached from a focused button the point is (x + 1, y + 1): the button itself.
    screen->FindControl("first")->SetEnabled(true);
    CPInterface* plain = Active(ScreenHeader("menu") + ButtonBlock("first 10,10,100,20,0,0,16,16") +
                                ButtonBlock("second 10,40,100,20,0,0,16,16"));
    // Only plain stays active, so only it reacts to the focus broadcasts.
    screen->Deactivate();
    EXPECT_EQ(Step([] { BroadcastFocusNext(); }), (Lines{"interface mouse_button_over first"}));
    // From a focused first, second is reached at (11, 41), which lies on the button itself.
    EXPECT_EQ(Step([] { BroadcastFocusNext(); }),
              (Lines{"interface mouse_button_out first", "interface mouse_button_over second"}));
    EXPECT_EQ(Hovered(plain), "second");
}

TEST_F(PInterfaceInputTest, EnterPressesAndReleasesTheFocusedButtonOnly) {
    CPInterface* screen = Active(MenuText());
    BroadcastFocusNext();
    // Press goes to the focused button, first from the Next above, as button_down; release sends
    // button and restores the hovered look.
    EXPECT_EQ(Step([] { BroadcastPressFocused(); }), (Lines{"to menu button_down first"}));
    EXPECT_EQ(Button(screen, "first")->GetState(), CPButton::STATE_PRESSED);
    EXPECT_EQ(Step([] { BroadcastReleaseFocused(); }), (Lines{"to menu button first"}));
    EXPECT_EQ(Button(screen, "first")->GetState(), CPButton::STATE_HOVERED);

    // A hovered window is no focus.
    BroadcastMouseMove(300, 200);
    EXPECT_EQ(Hovered(screen), "panel");
    // With the panel hovered there is no focused button, so neither call sends anything.
    EXPECT_EQ(Step([] {
                  BroadcastPressFocused();
                  BroadcastReleaseFocused();
              }),
              Lines{});
}

TEST_F(PInterfaceInputTest, InactiveScreensKeepTheCursorAndPassClicksToTheHoveredControl) {
    CPInterface* screen = Active(MenuText());
    BroadcastMouseMove(50, 20);
    screen->Deactivate();
    EXPECT_FALSE(screen->IsScreenActive());
    // An inactive screen still records the pointer (cursor x 60). It neither moves the cursor
    // object nor changes the hover, which stays on first.
    EXPECT_EQ(Step([] { BroadcastMouseMove(60, 50); }), (Lines{MOVE + "0.06,0.07"}));
    EXPECT_EQ(screen->GetCursorX(), 60.0f);
    EXPECT_EQ(screen->GetCurrentCursor()->GetPosition(), D3DXVECTOR3(50, 20, 0)) << "the cursor object stays";
    EXPECT_EQ(Hovered(screen), "first");
    // Focus, menu keys and Enter are ignored while the screen is inactive.
    EXPECT_EQ(Step([] {
                  BroadcastFocusNext();
                  BroadcastFocusPrevious();
                  BroadcastMenuUp();
                  BroadcastPressFocused();
              }),
              Lines{});
    // Clicks still reach the control hovered before deactivation.
    EXPECT_EQ(Step([] {
                  BroadcastMouseDown(0, 50, 20);
                  BroadcastMouseUp(0, 50, 20);
              }),
              (Lines{"to menu button_down first", "to menu button first"}));
}

TEST_F(PInterfaceInputTest, ScreensWithoutACursorDoNotHover) {
    CPInterface* screen = Active(ScreenHeader("menu") + ButtonBlock("first 10,10,100,20,0,0,16,16"));
    // With no cursor window the move is still broadcast and recorded (cursor y 20), but nothing is
    // hovered.
    EXPECT_EQ(Step([] { BroadcastMouseMove(50, 20); }), (Lines{MOVE + "0.05,0.03"}));
    EXPECT_EQ(Hovered(screen), "(none)");
    EXPECT_EQ(screen->GetCursorY(), 20.0f);
}

TEST_F(PInterfaceInputTest, BroadcastsReachTheNewestScreenFirst) {
    Active(MenuText("menu"));
    Active(MenuText("other"));
    // Each broadcast reaches other, activated last, before menu.
    EXPECT_EQ(Step([] {
                  BroadcastMenuUp();
                  BroadcastMenuDown();
                  BroadcastMenuLeft();
                  BroadcastMenuRight();
              }),
              (Lines{"to other menu_up", "to menu menu_up", "to other menu_down", "to menu menu_down", "to other menu_left",
                     "to menu menu_left", "to other menu_right", "to menu menu_right"}));
    // One "mouse_move" for all screens, before any of them handles the move.
    EXPECT_EQ(Step([] { BroadcastMouseMove(50, 20); }),
              (Lines{MOVE + "0.05,0.03", "interface mouse_button_over first", "interface mouse_button_over first"}));
    // A release with no press before it still sends button to each screen's hovered first.
    EXPECT_EQ(Step([] { BroadcastMouseUp(0, 50, 20); }), (Lines{"to other button first", "to menu button first"}));
}

TEST_F(PInterfaceInputTest, LockUnlockAndDeselect) {
    CPInterface* screen = Active(MenuText());
    BroadcastMouseMove(50, 20);
    // Locking the hovered button disables it and sends its out. Locking an unhovered button or an
    // unknown name sends nothing.
    EXPECT_EQ(Step([&] { screen->LockControl("first"); }), (Lines{"interface mouse_button_out first"}));
    EXPECT_EQ(Hovered(screen), "(none)");
    EXPECT_FALSE(screen->FindControl("first")->IsEnabled());
    EXPECT_EQ(Step([&] { screen->LockControl("second"); }), Lines{}) << "not hovered: no mouse-out";
    EXPECT_EQ(Step([&] { screen->LockControl("nothing"); }), Lines{});
    // Unlocking re-enables the button without hovering it; the next move, to (51, 20), brings the
    // over.
    EXPECT_EQ(Step([&] { screen->UnlockControl("first"); }), Lines{}) << "no mouse-over until the mouse moves";
    EXPECT_TRUE(screen->FindControl("first")->IsEnabled());
    EXPECT_EQ(Step([] { BroadcastMouseMove(51, 20); }), (Lines{MOVE + "0.05,0.03", "interface mouse_button_over first"}));

    // Deselecting drops a hovered button with its mouse-out, never a window.
    EXPECT_EQ(Step([&] { screen->DeselectHoveredButton(); }), (Lines{"interface mouse_button_out first"}));
    EXPECT_EQ(Hovered(screen), "(none)");
    BroadcastMouseMove(300, 200);
    // Over the panel the hovered control is a window, so deselecting leaves it and sends nothing.
    EXPECT_EQ(Step([&] { screen->DeselectHoveredButton(); }), Lines{});
    EXPECT_EQ(Hovered(screen), "panel");
}

TEST_F(PInterfaceInputTest, SetCursorSwitchesTheShownCursor) {
    CPInterface* screen = Active(MenuText());
    CPGameObject* cursor = screen->GetCurrentCursor();
    BroadcastMouseMove(300, 200);
    // An unknown cursor name hides the current cursor and leaves none current, but the name is
    // still kept.
    screen->SetCursor("busy");
    EXPECT_FALSE(cursor->IsVisible());
    EXPECT_EQ(screen->GetCurrentCursor(), nullptr);
    EXPECT_EQ(screen->GetCursorName(), "busy");
    EXPECT_EQ(Step([] { BroadcastMouseMove(50, 20); }), (Lines{MOVE + "0.05,0.03"})) << "no cursor, no hover";
    // Switching back shows the old cursor object at the last move's point, (50, 20), though the
    // pointer moved there while the cursor was hidden.
    screen->SetCursor("cursor");
    EXPECT_EQ(screen->GetCurrentCursor(), cursor);
    EXPECT_TRUE(cursor->IsVisible());
    EXPECT_EQ(cursor->GetPosition(), D3DXVECTOR3(50, 20, 0));
}

// Through the script manager's routes: only running scripts receive commands.
TEST_F(PInterfaceInputTest, ActivateReplaysTheCursorBeforeTheScriptRuns) {
    // With no command sink, commands go through the script manager's routes, reaching only scripts
    // that are running.
    SetInterfaceCommandSink(nullptr);
    CPRef<CPLuaScript> watcher = m_scripts->GetScript("other");
    // other runs as a kernel task, so it receives broadcasts such as mouse_move.
    ASSERT_TRUE(m_kernel->AddTask(CPRef<CPTask>(watcher.Get())));
    // A button under the pointer at (0, 0), the position replayed without an input task.
    CPRef<CPInterface> screen = ScreenFromText(ScreenHeader("menu") + ButtonBlock("ok 0,0,100,20,0,0,16,16") +
                                               WindowBlock("cursor 0,0,8,8,0,0,8,8"));
    // Activate marks the screen active, then replays the pointer at (0, 0), which lies over ok.
    screen->Activate(450);
    EXPECT_EQ(Hovered(screen.Get()), "ok") << "the screen is active when the replay arrives";
    CPLuaScript* own = screen->GetScript().Get();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsRunning());

    // Joins each queued message as "command p1,p2,...", matching the sink's line format.
    auto drain = [](CPLuaScript* script) {
        Lines lines;
        while (script->SetNextCommand()) {
            const CPScriptMessage* message = script->GetCurrentMessage();
            std::string line = message->command;
            for (size_t i = 0; i < message->params.size(); ++i)
                line += (i ? "," : " ") + message->params[i];
            lines.push_back(line);
        }
        return lines;
    };
    // 0/1024 and 0/768 give 0.00,0.00, followed by ok's over.
    EXPECT_EQ(drain(watcher.Get()), (Lines{"mouse_move 0.00,0.00", "mouse_button_over ok"}));
    const Lines own_commands = drain(own);
    ASSERT_EQ(own_commands.size(), 1u) << "the screen's script was not running yet";
    // rfind from position 0 returns 0 only when the line starts with add_object.
    EXPECT_EQ(own_commands[0].rfind("add_object ", 0), 0u);

    // SilentActivate replays nothing.
    CPRef<CPInterface> silent = ScreenFromText(ScreenHeader("none") + WindowBlock("cursor 0,0,8,8,0,0,8,8"));
    // SilentActivate makes the screen active without a replay, so watcher gets nothing.
    silent->SilentActivate(450);
    EXPECT_TRUE(silent->IsScreenActive());
    EXPECT_EQ(drain(watcher.Get()), Lines{});
    screen->Deactivate();
    silent->Deactivate();
    ScriptGiveBackReference(screen.Get());   // the reference the activation took for the script
    // Stops every kernel task, both scripts included, before TearDown destroys the managers.
    m_kernel->KillAllTasks();
}

}  // namespace
