// How the whole game program ends besides the player's own Exit (see ProgramTestSupport.h):
// its main window destroyed by another program, and a termination signal. Both shut the game
// down in order (the settings and key bindings written back, exit code 0); only a window that
// went away counts as the player leaving, so only then is the exit page opened. Skipped where
// Xvfb or xdotool is missing.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "App/ProgramTestSupport.h"

namespace {

using namespace programtest;

constexpr auto LIMIT = REPORT_LIMIT;
// The links file's exit address names the sample's own page, which the opener opens as a file.
constexpr const char* EXIT_PAGE = "Data/Launcher/thanks.html";

// One run of the sample in a folder of its own, on an X server of its own, up to its menu.
class ProgramEndXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfbtest::IsOnPath("Xvfb") || !xvfbtest::IsOnPath("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_NO_FATAL_FAILURE(PrepareRun(m_temp, m_temp.Host("run"), m_server, &m_xdotool, LIMIT));

        m_tag = "QR_END_TEST=" + std::to_string(getpid()) + "-" + std::to_string(Clock::now().time_since_epoch().count());
        m_game = std::make_unique<CGame>(m_server.Display(), m_temp.Host("run"), m_temp.Host("bin"),
                                         m_temp.MakeFolder("files"), m_tag);
        ASSERT_TRUE(m_game->IsStarted());
        CFrameBuffer screen(m_temp.Host("fb/Xvfb_screen0"));
        xvfbtest::SGeometry window;
        ASSERT_GE(StartWindowed(m_xdotool, screen, MENU_PANEL, &window, &m_window), 0.0) << "no menu\n" << m_game->Report();
        ASSERT_TRUE(WaitFor(LIMIT, [&] { return m_game->Trace().find("main: screen menu\n") != std::string::npos; }))
            << m_game->Trace();
    }

    // Once the game has ended: what it opened after it, when everything it started has ended too.
    std::string Opened() {
        EXPECT_TRUE(WaitFor(LIMIT, [&] { return TaggedProcesses(m_tag).empty(); })) << "processes left";
        return ReadFile(m_temp.Host("files/opened.txt"));
    }

    // The shut-down ran: the settings and bindings written back as the sample has them.
    void ExpectSaved() {
        EXPECT_EQ(ReadFile(m_temp.Host("run/config.cfg")), ReadFile(SAMPLE + "/config.cfg"));
        EXPECT_EQ(ReadFile(m_temp.Host("run/Actions.cfg")), ReadFile(SAMPLE + "/Actions.cfg"));
    }

    const CTempDir m_temp{"quellrun-end"};
    xvfbtest::CXvfb m_server;
    std::string m_xdotool;
    std::string m_tag;
    std::unique_ptr<CGame> m_game;
    std::string m_window;
};

// The window destroyed by another program (as "xdotool windowclose" does, XDestroyWindow) is
// the window closing: the game does not stay behind, paused and invisible.
TEST_F(ProgramEndXvfb, AWindowDestroyedFromOutsideEndsTheGameAsClosingIt) {
    xvfbtest::Output(m_xdotool + "windowclose " + m_window);
    EXPECT_EQ(m_game->Wait(LIMIT), 0) << m_game->Report();
    ExpectSaved();
    EXPECT_EQ(Opened(), std::string(EXIT_PAGE) + "\n");
}

// A termination signal shuts the game down in order, but the player did not leave it: no page.
TEST_F(ProgramEndXvfb, ATerminationSignalEndsTheGameWithoutTheExitPage) {
    ASSERT_TRUE(m_game->Signal(SIGTERM));
    EXPECT_EQ(m_game->Wait(LIMIT), 0) << m_game->Report();
    ExpectSaved();
    EXPECT_EQ(Opened(), "");
}

}
