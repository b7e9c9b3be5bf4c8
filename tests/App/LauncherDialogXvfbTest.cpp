// The real launcher on an X server of its own (Xvfb), clicked with xdotool. Skipped where Xvfb
// or xdotool is missing. The launcher runs in a child process (this program again, running the
// disabled test below), so that a launcher that never ends is killed instead of hanging the
// test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "App/LauncherDialog.h"
#include "App/OptionsDialog.h"
#include "App/PWebHost.h"
#include "App/XvfbTestSupport.h"
#include "Core/Base/PSettings.h"
#include "Platform/Dialog/DialogBox.h"
#include "Support/TempDir.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using xvfbtest::Clock;
using xvfbtest::ControlCentre;
using xvfbtest::CXvfb;
using xvfbtest::IsOnPath;
using xvfbtest::Output;
using xvfbtest::WaitOrKill;

constexpr int SCREEN_WIDTH = CXvfb::SCREEN_WIDTH;
constexpr int SCREEN_HEIGHT = CXvfb::SCREEN_HEIGHT;
// The test page's background, looked for inside the web view's frame.
constexpr unsigned long PAGE_RED = 0x20, PAGE_GREEN = 0xA0, PAGE_BLUE = 0x40;

// One pixel of the X screen as 0xRRGGBB; 0 when it cannot be read.
unsigned long ScreenPixel(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel & 0xFFFFFF;
}

bool IsPageColour(unsigned long pixel) {
    auto near = [](unsigned long value, unsigned long want) { return value + 8 >= want && value <= want + 8; };
    return near((pixel >> 16) & 0xFF, PAGE_RED) && near((pixel >> 8) & 0xFF, PAGE_GREEN) && near(pixel & 0xFF, PAGE_BLUE);
}

// The theme's light ground of a dialog and its controls, not the page beneath nor black.
bool IsLight(unsigned long pixel) {
    return ((pixel >> 16) & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) > 0xC0 && (pixel & 0xFF) > 0xC0;
}

template <class Check>
bool WaitUntil(std::chrono::seconds limit, Check check) {
    const auto deadline = Clock::now() + limit;
    while (!check()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The first visible window whose name matches the pattern, and its geometry; "" when none showed
// within the limit. xdotool's search walks the window tree and fails when a window goes during
// the walk (WebKit's come and go while the page loads, the slower the busier the machine), so a
// failed search is tried again.
std::string FindWindow(const std::string& xdotool, const std::string& pattern, xvfbtest::SGeometry* geometry) {
    std::string id;
    WaitUntil(std::chrono::seconds(90), [&] {
        id = Output(xdotool + "search --onlyvisible --name '" + pattern + "' 2>/dev/null | head -n 1");
        while (!id.empty() && id.back() == '\n')
            id.pop_back();
        *geometry = id.empty() ? xvfbtest::SGeometry{}
                               : xvfbtest::ParseGeometry(Output(xdotool + "getwindowgeometry " + id + " 2>/dev/null"));
        return geometry->width > 0;
    });
    return geometry->width > 0 ? id : "";
}

bool WaitForFile(const std::string& path, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!std::filesystem::exists(path)) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}

TEST(LauncherDialogXvfb, WithoutADisplayTheLauncherEndsWithExit) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    g_fullScreen = 1;
    EXPECT_EQ(RunLauncher(), LAUNCHER_EXIT);
    EXPECT_EQ(g_fullScreen, 1);
}

// The game closes one connection (its display-mode query) and opens the next (its launcher) at
// once. An X server that resets when its last client leaves drops a connection that arrives
// meanwhile: the tests' server must take it every time.
TEST(LauncherDialogXvfb, TheServerTakesAClientRightAfterTheLastOneLeft) {
    if (!IsOnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    CXvfb server;
    ASSERT_TRUE(server.Start());
    // Each connection is the only one, opened right after the one before it closed.
    int refused = 0;
    for (int i = 0; i < 50; ++i) {
        Display* display = XOpenDisplay(server.Display().c_str());
        if (!display) {
            ++refused;
            continue;
        }
        XSync(display, False);
        XCloseDisplay(display);
    }
    EXPECT_EQ(refused, 0);
}

TEST(LauncherDialogXvfb, OptionsShowsOverThePageAndStartInWindowedModeStartsTheGame) {
    if (!IsOnPath("Xvfb") || !IsOnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    CXvfb server;
    ASSERT_TRUE(server.Start());
    CTempDir folder("quellrun-launcher");
    const std::string page = folder.Write(
        "page.html", "<html><body style=\"margin:0;background:#20a040\"><h1>Quellrun</h1></body></html>");
    const std::string result = folder.Host("result");
    const std::string done = folder.Host("done");

    setenv("QR_LAUNCHER_PAGE", page.c_str(), 1);
    setenv("QR_LAUNCHER_RESULT", result.c_str(), 1);
    setenv("QR_LAUNCHER_DONE", done.c_str(), 1);
    setenv("DISPLAY", server.Display().c_str(), 1);
    // A language with a decimal comma: GTK must leave the numeric locale alone.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=LauncherDialogXvfb.DISABLED_RunsTheLauncher";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
    unsetenv("DISPLAY");
    unsetenv("LC_ALL");
    ASSERT_EQ(spawned, 0);

    const std::string xdotool = "DISPLAY=" + server.Display() + " timeout 60 xdotool ";
    const auto start = Clock::now();
    xvfbtest::SGeometry launcher;
    ASSERT_NE(FindWindow(xdotool, "^Quellrun$", &launcher), "") << "no launcher";
    const auto [left, top, width, height] = launcher;
    // The template's 443 x 331 dialog units, centred on the screen.
    EXPECT_EQ(width, 665);
    EXPECT_EQ(height, 538);
    EXPECT_EQ(left, (SCREEN_WIDTH - 665) / 2);
    EXPECT_EQ(top, (SCREEN_HEIGHT - 538) / 2);

    // The page shows in the frame; WebKit takes a moment to start its processes.
    Display* display = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(display, nullptr);
    const auto [frameX, frameY] = ControlCentre(IDC_WEB_VIEW_FRAME);
    bool isPageShown = false;
    while (!isPageShown && Clock::now() - start < std::chrono::seconds(90)) {
        isPageShown = IsPageColour(ScreenPixel(display, left + frameX, top + frameY));
        if (!isPageShown)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    EXPECT_TRUE(isPageShown);
    std::printf("launcher process started to page shown: %.2f s\n", std::chrono::duration<double>(Clock::now() - start).count());

    // Options, over the page: its controls are drawn on the screen, on the theme's light ground,
    // whatever the machine's load. Cancel closes it and leaves the launcher as it was.
    const auto [optionsX, optionsY] = ControlCentre(IDC_OPTIONS);
    Output(xdotool + "mousemove " + std::to_string(left + optionsX) + " " + std::to_string(top + optionsY) +
           " click 1");
    xvfbtest::SGeometry dialog;
    ASSERT_NE(FindWindow(xdotool, "^Options$", &dialog), "") << "no options dialog";
    display = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(display, nullptr);
    int light = 0;
    const auto isDrawn = [&] {
        light = 0;
        for (int y = 1; y < 10; ++y)
            for (int x = 1; x < 10; ++x)
                light += IsLight(ScreenPixel(display, dialog.left + dialog.width * x / 10, dialog.top + dialog.height * y / 10));
        return light >= 60;
    };
    EXPECT_TRUE(WaitUntil(std::chrono::seconds(90), isDrawn)) << light << " of 81 points drawn";
    const auto [cancelX, cancelY] = ControlCentre(IDCANCEL, GetOptionsTemplate());
    Output(xdotool + "mousemove " + std::to_string(dialog.left + cancelX) + " " + std::to_string(dialog.top + cancelY) +
           " click 1");
    EXPECT_TRUE(WaitUntil(std::chrono::seconds(90), [&] {
        return Output(xdotool + "search --onlyvisible --name '^Options$'").empty() &&
               IsPageColour(ScreenPixel(display, left + frameX, top + frameY));
    }));
    XCloseDisplay(display);

    const auto [buttonX, buttonY] = ControlCentre(IDC_START_WINDOWED);
    Output(xdotool + "mousemove " + std::to_string(left + buttonX) + " " + std::to_string(top + buttonY) +
           " click 1");
    EXPECT_TRUE(WaitForFile(result, std::chrono::seconds(90)));
    // The launcher's windows are gone from the screen before the game would open its own.
    EXPECT_EQ(Output(xdotool + "search --onlyvisible --name '^Quellrun$'"), "");
    std::ofstream(done) << "done";
    EXPECT_EQ(WaitOrKill(child, std::chrono::seconds(90)), 0);
    std::ifstream in(result);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "result=1000 fullScreen=0 number=3.14");
}

// What stands where the launcher's page should be is told on standard error in one line, with
// the path as the system writes it, and holds nothing up: a fifo is no page (opened, it would wait
// for a writer for ever), and a page that is not there is no such page. The launcher shows all
// the same and its Exit ends it.
TEST(LauncherDialogXvfb, APageThatIsNoFileIsToldAndTheLauncherStillShows) {
    if (!IsOnPath("Xvfb") || !IsOnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    CXvfb server;
    ASSERT_TRUE(server.Start());
    const std::string xdotool = "DISPLAY=" + server.Display() + " timeout 60 xdotool ";
    CTempDir folder("quellrun-launcher-page");
    const struct {
        const char* name;
        bool isFifo;
        const char* wantLine;
    } cases[] = {
        {"a fifo at the page", true, "Dialog: web view: Data/Launcher/index.html is a fifo, not a file\n"},
        {"no page", false, "Dialog: web view: Data/Launcher/index.html: no such page\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("run-") + (c.isFifo ? "fifo" : "none");
        const std::string run = folder.MakeFolder(name);
        folder.MakeFolder(name + "/Data/Launcher");
        if (c.isFifo) {
            ASSERT_EQ(mkfifo((run + "/Data/Launcher/index.html").c_str(), 0600), 0);
        }
        const std::string result = run + ".result";
        const std::string done = run + ".done";
        const std::string errors = run + ".stderr";

        // The game's own address, taken in the run folder as the game takes it in its own.
        setenv("QR_LAUNCHER_PAGE", DEFAULT_WEB_VIEW_URL, 1);
        setenv("QR_LAUNCHER_RESULT", result.c_str(), 1);
        setenv("QR_LAUNCHER_DONE", done.c_str(), 1);
        setenv("DISPLAY", server.Display().c_str(), 1);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=LauncherDialogXvfb.DISABLED_RunsTheLauncher";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, run.c_str());
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        unsetenv("DISPLAY");
        ASSERT_EQ(spawned, 0);

        xvfbtest::SGeometry launcher;
        const bool isShown = FindWindow(xdotool, "^Quellrun$", &launcher) != "";
        EXPECT_TRUE(isShown) << "no launcher";
        const auto [exitX, exitY] = ControlCentre(IDC_EXIT);
        // Clicked until the launcher has ended: a click that came before it took clicks is lost.
        const bool isEnded = isShown && WaitUntil(std::chrono::seconds(90), [&] {
            Output(xdotool + "mousemove " + std::to_string(launcher.left + exitX) + " " +
                   std::to_string(launcher.top + exitY) + " click 1");
            return WaitForFile(result, std::chrono::seconds(2));
        });
        EXPECT_TRUE(isEnded) << "the launcher did not end";
        std::ofstream(done) << "done";
        EXPECT_EQ(WaitOrKill(child, std::chrono::seconds(isEnded ? 90 : 0)), isEnded ? 0 : -1);
        std::ifstream in(result);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "result=1002 fullScreen=1 number=3.14");
        const std::string told = folder.Read(name + ".stderr");
        EXPECT_NE(told.find(c.wantLine), std::string::npos) << told;
        if (c.isFifo) {
            struct stat info {};
            EXPECT_TRUE(stat((run + "/Data/Launcher/index.html").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
        }
    }
}

// Run only by the test above, in a child process on its X server.
TEST(LauncherDialogXvfb, DISABLED_RunsTheLauncher) {
    const char* page = std::getenv("QR_LAUNCHER_PAGE");
    const char* result = std::getenv("QR_LAUNCHER_RESULT");
    const char* done = std::getenv("QR_LAUNCHER_DONE");
    ASSERT_TRUE(page && result && done);
    g_webViewUrl = page;
    g_fullScreen = 1;
    const INT_PTR ended = RunLauncher();
    char number[16];
    std::snprintf(number, sizeof(number), "%.2f", 3.14159);
    std::ofstream(result) << "result=" << ended << " fullScreen=" << g_fullScreen << " number=" << number << "\n";
    // Stays until the test has looked at the screen.
    WaitForFile(done, std::chrono::seconds(90));
}
