/*
 * Runs one six-control template through DialogBoxIndirectParamA, with the dialog procedures
 * appending each message they get to a shared list that every case compares afterwards. A
 * CDialogRecorder held by the fixture feeds queued steps (clicks, close requests, lambdas given
 * the current dialog handle) to whichever dialog is showing, including a nested one that the
 * parent opens from inside its own command handler. s_seen and s_handlesClose are globals that
 * both procedures share, so the fixture's SetUp resets them before each case. Other cases cover
 * dialog-unit mapping, the no-display path, combo box and trackbar messages, and window placement.
 */
#include "Platform/Dialog/DialogBox.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dialog/DialogRecorder.h"

namespace {

// The expected lines print these IDs as plain numbers, so 10 is Go, 11 the check box and 12 the
// list; IDCANCEL shows up as 2.
constexpr int ID_BUTTON = 10;
constexpr int ID_CHECK = 11;
constexpr int ID_LIST = 12;
constexpr int ID_SLIDER = 13;
constexpr int ID_CHILD = 14;

const SDialogTemplate& TestTemplate() {
    // A function-local static, so every call returns the same address. The nested dialog uses this
    // template too, so the child also has a Cancel button, which ChildProc turns into result 7,
    // and the Child button starts disabled.
    static const SDialogTemplate dialog = {
        "Test",
        200,
        100,
        DS_TITLE_BAR,
        {
            {ID_BUTTON, EDialogControl::PUSH_BUTTON, "Go", 7, 7, 50, 14, 0},
            {ID_CHECK, EDialogControl::CHECK_BOX, "Tick", 7, 30, 50, 10, 0},
            {ID_LIST, EDialogControl::DROP_DOWN_LIST, nullptr, 70, 7, 80, 60, 0},
            {ID_SLIDER, EDialogControl::TRACKBAR, nullptr, 7, 50, 100, 20, 0},
            {ID_CHILD, EDialogControl::PUSH_BUTTON, "Child", 7, 80, 50, 14, DCS_DISABLED},
            {IDCANCEL, EDialogControl::PUSH_BUTTON, "Cancel", 140, 80, 50, 14, 0},
        },
    };
    return dialog;
}

// What the procedures saw, as "<dialog>:<message>:<id>:<code>" lines.
std::vector<std::string> s_seen;
// When false, TestProc returns FALSE for WM_CLOSE, and the close then falls back to a Cancel
// command.
bool s_handlesClose = true;

// Any message other than init or command is named close; the callers pass only those three. LOWORD
// is the control ID and HIWORD the notification code, so a click on the check box gives
// test:command:11:0.
std::string Seen(const char* dialog, UINT message, WPARAM wParam) {
    const char* name = message == WM_INITDIALOG ? "init" : message == WM_COMMAND ? "command" : "close";
    return std::string(dialog) + ":" + name + ":" + std::to_string(LOWORD(wParam)) + ":" + std::to_string(HIWORD(wParam));
}

// Returns nonzero only for WM_COMMAND, so the dialog layer treats init and close as unhandled
// here.
INT_PTR ChildProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG || message == WM_COMMAND || message == WM_CLOSE)
        s_seen.push_back(Seen("child", message, wParam));
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
        EndDialog(dialog, 7);
    return message == WM_COMMAND;
}

INT_PTR TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // lParam is the init parameter, which Run passes as 5, giving test:init:0:0:5.
        s_seen.push_back(Seen("test", message, wParam) + ":" + std::to_string(lParam));
        return TRUE;
    case WM_COMMAND:
        s_seen.push_back(Seen("test", message, wParam));
        // The command names its control by handle too.
        EXPECT_EQ(reinterpret_cast<HWND>(lParam), GetDlgItem(dialog, LOWORD(wParam)));
        // Opens a modal child from inside this handler. Its result line is pushed only after the
        // child ends, so all of the child's lines come between this command and the parent's next
        // line.
        if (LOWORD(wParam) == ID_BUTTON)
            s_seen.push_back("child result " +
                             std::to_string(DialogBoxIndirectParamA(&TestTemplate(), dialog, ChildProc, 0)));
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, IDCANCEL);
        return TRUE;
    case WM_CLOSE:
        s_seen.push_back(Seen("test", message, wParam));
        // A FALSE return leaves the close unhandled, and the dialog layer then sends IDCANCEL as a
        // command.
        if (s_handlesClose)
            EndDialog(dialog, 99);
        return s_handlesClose;
    default:
        return FALSE;
    }
}

// The recorder lives as long as the case does, so steps queued before Run are used up by the
// dialogs that Run shows.
class DialogBoxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        s_seen.clear();
        s_handlesClose = true;
    }
    INT_PTR Run() { return DialogBoxIndirectParamA(&TestTemplate(), nullptr, TestProc, 5); }

    CDialogRecorder m_recorder;
};

}

// X scales by 1.5 and Y by 1.625, and each edge is rounded on its own. For example, bottom 305 ×
// 1.625 = 495.625 gives 496, and left -3 × 1.5 = -4.5 gives -5.
TEST(DialogBox, DialogUnitsAreOneAndAHalfByOneAndFiveEighthsPixelsRoundedPerEdge) {
    const struct {
        RECT units;
        RECT pixels;
    } cases[] = {
        {{7, 7, 436, 305}, {11, 11, 654, 496}},       // 10.5 and 11.375 round away from zero
        {{103, 310, 188, 324}, {155, 504, 282, 527}},
        {{0, 0, 443, 331}, {0, 0, 665, 538}},
        {{-3, -1, 0, 0}, {-5, -2, 0, 0}},
    };
    for (const auto& c : cases) {
        RECT rect = c.units;
        MapDialogRect(&rect);
        EXPECT_EQ(rect.left, c.pixels.left);
        EXPECT_EQ(rect.top, c.pixels.top);
        EXPECT_EQ(rect.right, c.pixels.right);
        EXPECT_EQ(rect.bottom, c.pixels.bottom);
    }
}

// Steps run in queue order while the dialog is modal. The click on the disabled Child adds no
// command, so only three commands appear. EnableWindow returning true shows the control was
// disabled before. Cancel ends the dialog before the queue empties.
TEST_F(DialogBoxFixture, ClicksReachTheProcedureAndCheckBoxesTickThemselves) {
    m_recorder.Click(ID_CHECK);
    m_recorder.Click(ID_CHILD);   // disabled: nothing
    m_recorder.AddStep([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, ID_CHECK), BST_CHECKED);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, ID_CHILD)));
        EXPECT_TRUE(EnableWindow(GetDlgItem(dialog, ID_CHILD), TRUE));   // was disabled
    });
    m_recorder.Click(ID_CHECK);
    m_recorder.Click(IDCANCEL);
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(s_seen, (std::vector<std::string>{"test:init:0:0:5", "test:command:11:0", "test:command:11:0",
                                                "test:command:2:0"}));
    EXPECT_FALSE(m_recorder.HasRunOutOfSteps());
}

TEST_F(DialogBoxFixture, CloseBoxSendsCloseAndFallsBackToCancel) {
    // TestProc ends this first run with 99. The list is then cleared, so the expected lines below
    // come from the second run only, where the unhandled close is followed by an IDCANCEL command.
    m_recorder.Close();
    EXPECT_EQ(Run(), 99);
    s_seen.clear();
    s_handlesClose = false;
    m_recorder.Close();
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(s_seen, (std::vector<std::string>{"test:init:0:0:5", "test:close:0:0", "test:command:2:0"}));
}

TEST_F(DialogBoxFixture, NestedDialogTakesTheNextSteps) {
    // The step after the Go click goes to the nested dialog: DialogUserCancel ends it with
    // ChildProc's 7. The last Cancel click then reaches the parent again, and both dialogs count
    // in ShownDialogs.
    m_recorder.Click(ID_BUTTON);
    m_recorder.AddStep([](HWND child) { EXPECT_TRUE(DialogUserCancel(child)); });
    m_recorder.Click(IDCANCEL);
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(s_seen, (std::vector<std::string>{"test:init:0:0:5", "test:command:10:0", "child:init:0:0",
                                                "child:command:2:0", "child result 7", "test:command:2:0"}));
    ASSERT_EQ(m_recorder.ShownDialogs().size(), 2u);
}

TEST_F(DialogBoxFixture, ParentRefusesInputWhileChildRuns) {
    HWND parent = nullptr;
    // The first step clicks Go, so the second step runs inside the child. There the parent refuses
    // clicks and is disabled. Ending the child re-enables the parent, which takes the third step.
    m_recorder.AddStep([&](HWND dialog) {
        parent = dialog;
        DialogUserClick(dialog, ID_BUTTON);
    });
    m_recorder.AddStep([&](HWND child) {
        EXPECT_FALSE(DialogUserClick(parent, ID_CHECK));
        EXPECT_FALSE(IsWindowEnabled(parent));
        EndDialog(child, 0);
    });
    m_recorder.AddStep([&](HWND dialog) {
        EXPECT_EQ(dialog, parent);
        EXPECT_TRUE(IsWindowEnabled(parent));
        EndDialog(dialog, 3);
    });
    EXPECT_EQ(Run(), 3);
}

TEST_F(DialogBoxFixture, RunningOutOfStepsClosesTheDialogInsteadOfHanging) {
    // With no steps queued, the recorder closes the dialog, and TestProc's WM_CLOSE handling gives
    // 99.
    EXPECT_EQ(Run(), 99);
    EXPECT_TRUE(m_recorder.HasRunOutOfSteps());
    // A procedure that ignores the close request and Cancel still ends.
    EXPECT_EQ(DialogBoxIndirectParamA(&TestTemplate(), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; },
                                      0),
              -1);
}

TEST_F(DialogBoxFixture, WithoutADisplayNoDialogIsMadeAndTheProcedureNeverRuns) {
    // With dialogs turned off, Run returns -1 before WM_INITDIALOG, so nothing is recorded and the
    // screen width reads as 0.
    m_recorder.SetCanShowDialogs(false);
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(s_seen.empty());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
}

TEST_F(DialogBoxFixture, ListsAndTrackbarsKeepWin32Rules) {
    m_recorder.AddStep([](HWND dialog) {
        HWND list = GetDlgItem(dialog, ID_LIST);
        // An empty list has no selection. CB_ADDSTRING returns the new index, item data past the
        // end is CB_ERR, and CB_GETLBTEXT returns the text length. DialogUserChoose refuses index
        // 2 of two items.
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a")), 0);
        EXPECT_EQ(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("bc")), 1);
        SendMessageA(list, CB_SETITEMDATA, 1, 42);
        EXPECT_EQ(SendMessageA(list, CB_GETITEMDATA, 1, 0), 42);
        EXPECT_EQ(SendMessageA(list, CB_GETITEMDATA, 2, 0), CB_ERR);
        char text[8];
        EXPECT_EQ(SendMessageA(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 2);
        EXPECT_STREQ(text, "bc");
        EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 1, 0), 1);
        EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 5, 0), CB_ERR);   // past the end clears
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_FALSE(DialogUserChoose(dialog, ID_LIST, 2));
        EXPECT_TRUE(DialogUserChoose(dialog, ID_LIST, 1));
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1);

        HWND slider = GetDlgItem(dialog, ID_SLIDER);
        // Narrowing the range to 5..25 pulls position 60 down to 25, and a later 2 is raised to 5.
        SendMessageA(slider, TBM_SETPOS, TRUE, 60);
        SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELONG(5, 25));
        EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 25);   // clamped into the new range
        SendMessageA(slider, TBM_SETPOS, TRUE, 2);
        EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 5);
        DialogUserSlide(dialog, ID_SLIDER, 12);
        EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 12);
        EndDialog(dialog, 0);
    });
    Run();
    // The list messages sent directly and the slide after the choice add no command line, so the
    // last line is the user choice with notification code 1.
    EXPECT_EQ(s_seen.back(), "test:command:12:1");   // the choice: CBN_SELCHANGE
}

TEST_F(DialogBoxFixture, MovingTheDialogMovesItsControlsOnTheScreen) {
    m_recorder.AddStep([](HWND dialog) {
        // The zero size passed here leaves the template size in place: 200 × 1.5 = 300, so right
        // is 400, and 100 × 1.625 = 162.5 rounds to 163, so bottom is 50 + 163. The button at 7,7
        // units sits 11 px in on each axis (111, 61), and its 50 × 14 units give 75 × 22.75,
        // rounded to 23.
        MoveWindow(dialog, 100, 50, 0, 0, TRUE);
        RECT rect{};
        GetWindowRect(dialog, &rect);
        EXPECT_EQ(rect.left, 100);
        EXPECT_EQ(rect.right, 400);    // 200 units wide
        EXPECT_EQ(rect.bottom, 213);   // 100 units high: 162.5 rounds up
        GetWindowRect(GetDlgItem(dialog, ID_BUTTON), &rect);
        EXPECT_EQ(rect.left, 111);
        EXPECT_EQ(rect.top, 61);
        GetClientRect(GetDlgItem(dialog, ID_BUTTON), &rect);
        EXPECT_EQ(rect.right, 75);
        EXPECT_EQ(rect.bottom, 23);
        EndDialog(dialog, 0);
    });
    Run();
}
