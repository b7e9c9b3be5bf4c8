/*
 * Runs the launcher dialog against the recording dialog host from `CDialogTestSetup`. The
 * recorder's steps (clicks, closes, custom checks) are queued before `RunLauncher` and are
 * consumed one by one while the dialogs are shown. The tests check the launcher's result,
 * `g_fullScreen`, the saved config, the dialog's placement on the 1920 x 1080 screen and the web
 * view's lifetime.
 */
#include "App/LauncherDialog.h"

#include <string>

#include <gtest/gtest.h>

#include "App/DialogTestSupport.h"
#include "App/OptionsDialog.h"
#include "Platform/Dialog/DialogBox.h"

namespace {

// Each test gets a fresh setup: a new temporary folder, default settings and an empty recorder.
class LauncherDialogTest : public ::testing::Test {
protected:
    CDialogTestSetup m_setup;
};

}

TEST_F(LauncherDialogTest, StartButtonsEndWithTheSameResultAndSetFullScreen) {
    const struct {
        const char* name;
        int fullScreenBefore;
        // Queues the case's steps on the recorder before the launcher runs.
        void (*act)(CDialogRecorder&);
        INT_PTR want;
        int wantFullScreen;
    } cases[] = {
        {"fullscreen", 0, [](CDialogRecorder& r) { r.Click(IDC_START_FULLSCREEN); }, LAUNCHER_START, 1},
        {"windowed", 1, [](CDialogRecorder& r) { r.Click(IDC_START_WINDOWED); }, LAUNCHER_START, 0},
        {"exit", 1, [](CDialogRecorder& r) { r.Click(IDC_EXIT); }, LAUNCHER_EXIT, 1},
        {"close", 0, [](CDialogRecorder& r) { r.Close(); }, LAUNCHER_EXIT, 0},
        // Escape is no command of the launcher; the dialog stays until the next step.
        {"escape then windowed", 1,
         [](CDialogRecorder& r) {
             // A custom step that runs against the live dialog window.
             r.AddStep([](HWND dialog) { DialogUserCancel(dialog); });
             r.Click(IDC_START_WINDOWED);
         },
         LAUNCHER_START, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the starting value is set again for each case.
        g_fullScreen = c.fullScreenBefore;
        c.act(m_setup.m_recorder);
        EXPECT_EQ(RunLauncher(), c.want);
        EXPECT_EQ(g_fullScreen, c.wantFullScreen);
        // Every queued step was used, and the dialog never asked for a step after the queue was
        // empty.
        EXPECT_EQ(m_setup.m_recorder.StepsLeft(), 0u);
        EXPECT_FALSE(m_setup.m_recorder.HasRunOutOfSteps());
    }
    // The launcher saves nothing itself.
    EXPECT_EQ(m_setup.Config(), "");
}

TEST_F(LauncherDialogTest, ShowsTheWebViewInItsFrameUntilTheLauncherEnds) {
    g_webViewUrl = "/tmp/page.html";
    m_setup.m_recorder.AddStep([](HWND dialog) {
        // Inside a step, the dialog is showing, so the web host and its browser must exist by
        // then.
        ASSERT_NE(g_webHost, nullptr);
        EXPECT_TRUE(g_webHost->HasBrowser());
        char title[32];
        GetWindowTextA(dialog, title, sizeof(title));
        EXPECT_STREQ(title, "Quellrun");
    });
    m_setup.m_recorder.Click(IDC_START_WINDOWED);
    EXPECT_EQ(RunLauncher(), LAUNCHER_START);
    // The host is released once `RunLauncher` returns.
    EXPECT_EQ(g_webHost, nullptr);

    ASSERT_EQ(m_setup.m_recorder.ShownDialogs().size(), 1u);
    const RECT dialog = m_setup.m_recorder.ShownDialogs()[0].rect;
    // 443 x 331 units are 665 x 538 pixels, centred on 1920 x 1080.
    EXPECT_EQ(dialog.left, 627);
    EXPECT_EQ(dialog.top, 271);
    EXPECT_EQ(dialog.right, 627 + 665);
    EXPECT_EQ(dialog.bottom, 271 + 538);

    ASSERT_EQ(m_setup.m_recorder.Browsers().size(), 1u);
    const CDialogRecorder::SBrowser& browser = m_setup.m_recorder.Browsers()[0];
    // The frame at 7, 7 with 429 x 298 units: its whole client area, from its origin.
    EXPECT_EQ(browser.hostRect.left, 627 + 11);
    EXPECT_EQ(browser.hostRect.top, 271 + 11);
    EXPECT_EQ(browser.bounds.left, 0);
    EXPECT_EQ(browser.bounds.top, 0);
    EXPECT_EQ(browser.bounds.right, browser.hostRect.right - browser.hostRect.left);
    EXPECT_EQ(browser.bounds.bottom, browser.hostRect.bottom - browser.hostRect.top);
    // The browser was pointed at `g_webViewUrl` exactly once.
    EXPECT_EQ(browser.addresses, (std::vector<std::string>{"/tmp/page.html"}));
    EXPECT_TRUE(browser.isClosed);
}

TEST_F(LauncherDialogTest, StaysOpenAfterTheOptionsDialog) {
    // With one mode listed, the options dialog's settings are known; its OK below saves them to
    // config.cfg.
    g_displayModes = {{768, 1024, 32}};
    m_setup.m_recorder.Click(IDC_OPTIONS);
    m_setup.m_recorder.Click(IDOK);   // in the options dialog
    m_setup.m_recorder.Click(IDC_OPTIONS);
    m_setup.m_recorder.Click(IDCANCEL);
    m_setup.m_recorder.Click(IDC_START_FULLSCREEN);
    EXPECT_EQ(RunLauncher(), LAUNCHER_START);
    // The launcher, then the options dialog twice: the first visit ends with OK, the second with
    // Cancel.
    ASSERT_EQ(m_setup.m_recorder.ShownDialogs().size(), 3u);
    EXPECT_EQ(m_setup.m_recorder.ShownDialogs()[1].title, "Options");
    EXPECT_EQ(g_screenWidth, 1024);
    EXPECT_EQ(g_fullScreen, 1);
    EXPECT_NE(m_setup.Config().find("screenWidth = 1024\r\n"), std::string::npos);
}

TEST_F(LauncherDialogTest, WithoutADisplayTheLauncherEndsWithExit) {
    // When no dialog can be shown, the launcher ends with Exit and leaves `g_fullScreen` as it
    // was.
    m_setup.m_recorder.SetCanShowDialogs(false);
    g_fullScreen = 1;
    EXPECT_EQ(RunLauncher(), LAUNCHER_EXIT);
    EXPECT_EQ(g_fullScreen, 1);
    EXPECT_TRUE(m_setup.m_recorder.Browsers().empty());
}

TEST_F(LauncherDialogTest, WithoutAWebViewTheLauncherStillWorks) {
    // The host still exists without a browser, and the launcher works all the same.
    m_setup.m_recorder.SetCanMakeBrowsers(false);
    m_setup.m_recorder.AddStep([](HWND) { EXPECT_FALSE(g_webHost->HasBrowser()); });
    m_setup.m_recorder.Click(IDC_START_WINDOWED);
    EXPECT_EQ(RunLauncher(), LAUNCHER_START);
    EXPECT_EQ(g_webHost, nullptr);
}
