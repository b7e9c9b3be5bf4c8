/*
 * Drives the options dialog through its real dialog procedure, with a recorder that plays queued
 * steps (clicks, choices, slides, checks) in order while the modal dialog runs. Each test first
 * sets the display modes and the settings globals, queues its steps, then calls Run and checks
 * three things: the end code, the globals the dialog wrote back, and the text saved to the config.
 * Inspect must be queued before any action step so that it captures the controls as the dialog
 * opens.
 */
#include "App/OptionsDialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "App/DialogTestSupport.h"
#include "Platform/Dialog/DialogBox.h"

namespace {

class OptionsDialogTest : public ::testing::Test {
protected:
    // Shows the options template modally with OptionsDlgProc and no owner, and returns whatever
    // code ended the dialog.
    INT_PTR Run() { return DialogBoxIndirectParamA(&GetOptionsTemplate(), nullptr, OptionsDlgProc, 0); }

    // The list's texts and selection as the dialog opens.
    void Inspect() {
        // Runs as one of the recorder's steps, in queue order, while the dialog is live. It reads
        // every combo item's text, the selection, the motion blur box's state and the particles
        // trackbar's position into the fields below.
        m_setup.m_recorder.AddStep([this](HWND dialog) {
            const int count = static_cast<int>(SendDlgItemMessageA(dialog, IDC_RESOLUTION, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[96] = {};
                SendDlgItemMessageA(dialog, IDC_RESOLUTION, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                m_items.push_back(text);
            }
            m_selected = static_cast<int>(SendDlgItemMessageA(dialog, IDC_RESOLUTION, CB_GETCURSEL, 0, 0));
            m_isBlurEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_MOTION_BLUR));
            m_isBlurTicked = IsDlgButtonChecked(dialog, IDC_MOTION_BLUR) == BST_CHECKED;
            m_particles = static_cast<int>(SendDlgItemMessageA(dialog, IDC_PARTICLES, TBM_GETPOS, 0, 0));
        });
    }

    CDialogTestSetup m_setup;
    std::vector<std::string> m_items;
    // -2 is neither an index nor CB_ERR (-1), so a value of -2 shows that the step never ran.
    int m_selected = -2;
    bool m_isBlurEnabled = false;
    bool m_isBlurTicked = false;
    int m_particles = 0;
};

}

TEST_F(OptionsDialogTest, ListsEveryModeWithItsAspectTagAndSelectsTheFirstWhenNoneMatches) {
    // Each mode is given as height, width, depth and listed as width x height x depth. Only 4:3,
    // 16:10 and 16:9 get a tag; other shapes end in a bare space.
    g_displayModes = {{768, 1024, 32}, {800, 1280, 32}, {1080, 1920, 32}, {768, 1366, 32}, {1024, 1280, 32}};
    Inspect();
    m_setup.m_recorder.Click(IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(m_items, (std::vector<std::string>{"1024 x 768 x 32 (4:3)", "1280 x 800 x 32 (16:10)",
                                                 "1920 x 1080 x 32 (16:9)", "1366 x 768 x 32 ", "1280 x 1024 x 32 "}));
    // The default depth of 16 matches no mode.
    EXPECT_EQ(m_selected, 0);
    // No mode matched, so OK saves the first item, 1024 x 768 x 32.
    EXPECT_EQ(g_screenWidth, 1024);
    EXPECT_EQ(g_screenHeight, 768);
    EXPECT_EQ(g_screenBPP, 32);
    EXPECT_NE(m_setup.Config().find("screenBPP = 32\r\n"), std::string::npos);
    EXPECT_NE(m_setup.Config().find("screenWidth = 1024\r\n"), std::string::npos);
}

TEST_F(OptionsDialogTest, ChoosingAModeSelectsItByTheItemsIndex) {
    g_displayModes = {{768, 1024, 32}, {800, 1280, 32}, {1080, 1920, 32}};
    g_screenWidth = 1280;
    g_screenHeight = 800;
    g_screenBPP = 32;
    Inspect();
    // Choosing index 2 makes OK save 1920 x 1080.
    m_setup.m_recorder.Choose(IDC_RESOLUTION, 2);
    m_setup.m_recorder.Click(IDOK);
    EXPECT_EQ(Run(), IDOK);
    // Inspect ran before Choose, so this is the opening selection: 1280 x 800 x 32 matches index
    // 1.
    EXPECT_EQ(m_selected, 1);
    EXPECT_EQ(g_screenWidth, 1920);
    EXPECT_EQ(g_screenHeight, 1080);
}

TEST_F(OptionsDialogTest, ClearingBloomDisablesMotionBlurButLeavesItTicked) {
    g_displayModes = {{768, 1024, 32}};
    m_setup.m_recorder.Click(IDC_BLOOM);
    // Motion blur stays ticked, so g_blur is saved as 1 even though the box is disabled.
    m_setup.m_recorder.Click(IDC_MOTION_BLUR);   // disabled now: no effect
    m_setup.m_recorder.AddStep([](HWND dialog) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_MOTION_BLUR)));
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_MOTION_BLUR), BST_CHECKED);
    });
    m_setup.m_recorder.Slide(IDC_PARTICLES, 12);
    m_setup.m_recorder.Click(IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(g_bloom, 0);
    EXPECT_EQ(g_blur, 1);
    EXPECT_EQ(g_psystems, 12);
    const std::string config = m_setup.Config();
    EXPECT_NE(config.find("bloom = 0\r\n"), std::string::npos);
    EXPECT_NE(config.find("blur = 1\r\n"), std::string::npos);
    EXPECT_NE(config.find("psystems = 12\r\n"), std::string::npos);
}

TEST_F(OptionsDialogTest, OpensFromTheSettings) {
    g_bloom = 0;
    g_blur = 0;
    // The trackbar clamps 40 to 25, and OK saves 25. With bloom off, blur opens disabled and
    // unticked.
    g_psystems = 40;   // beyond the trackbar's range
    Inspect();
    // Ticking bloom enables motion blur, which then can be ticked.
    m_setup.m_recorder.Click(IDC_BLOOM);
    m_setup.m_recorder.Click(IDC_MOTION_BLUR);
    m_setup.m_recorder.Click(IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_FALSE(m_isBlurEnabled);
    EXPECT_FALSE(m_isBlurTicked);
    EXPECT_EQ(m_particles, 25);
    EXPECT_EQ(g_bloom, 1);
    EXPECT_EQ(g_blur, 1);
    EXPECT_EQ(g_psystems, 25);
}

// Both cases run on one fixture, and each makes the same changes before ending. The defaults are
// expected after each one, with nothing written to the config.
TEST_F(OptionsDialogTest, CancelAndCloseChangeNothing) {
    g_displayModes = {{768, 1024, 32}, {800, 1280, 32}};
    const struct {
        const char* name;
        void (*end)(CDialogRecorder&);
        INT_PTR want;
    } cases[] = {
        {"cancel", [](CDialogRecorder& recorder) { recorder.Click(IDCANCEL); }, IDCANCEL},
        {"close", [](CDialogRecorder& recorder) { recorder.Close(); }, OPTIONS_CLOSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_setup.m_recorder.Choose(IDC_RESOLUTION, 1);
        m_setup.m_recorder.Click(IDC_BLOOM);
        m_setup.m_recorder.Slide(IDC_PARTICLES, 5);
        c.end(m_setup.m_recorder);
        EXPECT_EQ(Run(), c.want);
        EXPECT_EQ(g_screenWidth, 640);
        EXPECT_EQ(g_screenBPP, 16);
        EXPECT_EQ(g_bloom, 1);
        EXPECT_EQ(g_psystems, 25);
        EXPECT_EQ(m_setup.Config(), "");
    }
}

// With no modes the list is empty, CB_GETCURSEL gives CB_ERR, and OK keeps 640 x 480 x 16 but
// still saves the particles.
TEST_F(OptionsDialogTest, WithNoModesOkKeepsTheScreenSize) {
    Inspect();
    m_setup.m_recorder.Slide(IDC_PARTICLES, 7);
    m_setup.m_recorder.Click(IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_TRUE(m_items.empty());
    EXPECT_EQ(m_selected, CB_ERR);
    EXPECT_EQ(g_screenWidth, 640);
    EXPECT_EQ(g_screenHeight, 480);
    EXPECT_EQ(g_screenBPP, 16);
    EXPECT_EQ(g_psystems, 7);
    EXPECT_NE(m_setup.Config().find("screenWidth = 640\r\n"), std::string::npos);
}

TEST_F(OptionsDialogTest, OpensCentredOnTheScreen) {
    m_setup.m_recorder.SetScreenSize(1024, 768);
    m_setup.m_recorder.Click(IDCANCEL);
    Run();
    ASSERT_EQ(m_setup.m_recorder.ShownDialogs().size(), 1u);
    const CDialogRecorder::SShownDialog& shown = m_setup.m_recorder.ShownDialogs()[0];
    EXPECT_EQ(shown.title, "Options");
    // 186 x 141 units are 279 x 229 pixels.
    EXPECT_EQ(shown.rect.left, (1024 - 279) / 2);
    EXPECT_EQ(shown.rect.top, (768 - 229) / 2);
    EXPECT_EQ(shown.rect.right - shown.rect.left, 279);
}
