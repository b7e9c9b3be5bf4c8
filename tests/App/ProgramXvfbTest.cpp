// The whole game program with the sample game, on an X server of its own (Xvfb, its screen read
// from the framebuffer file it keeps), driven with xdotool as a player would: start in windowed
// mode from the launcher, see the title screen, hold Enter, press Escape. Runs under a locale
// with a decimal comma, without sound (OpenAL's null output) and with a stand-in for xdg-open
// that records what the game opens. Skipped where Xvfb or xdotool is missing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "App/LauncherDialog.h"
#include "App/XvfbTestSupport.h"
#include "Support/TempDir.h"

namespace {

using xvfbtest::Clock;
using xvfbtest::CXvfb;

const std::string PROGRAM = QUELLRUN_BINARY_DIR "/quellrun";
const std::string SAMPLE = QUELLRUN_BINARY_DIR "/game";

// Colours of the sample's title texture (sample/make_textures.py) as 0xRRGGBB, and where the
// title screen (sample/Data/Interface/title1024.int) puts them in the 1024 x 768 window.
constexpr std::uint32_t LAUNCHER_PAGE = 0x183050;
constexpr std::uint32_t PANEL = 0xE08020;
constexpr std::uint32_t BUTTON = 0x40A040;
constexpr int PANEL_LEFT = 262, PANEL_TOP = 184, PANEL_WIDTH = 500, PANEL_HEIGHT = 400;
constexpr int BUTTON_X = 470, BUTTON_Y = 500;   // inside the button, left of its label
// The links file's exit address names the sample's own page, which the opener opens as a file.
constexpr const char* EXIT_PAGE = "Data/Launcher/thanks.html";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsNear(std::uint32_t pixel, std::uint32_t want, int tolerance = 12) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

// The screen of the X server, read from the XWD file that Xvfb keeps in its -fbdir folder: a
// header of big-endian 32-bit fields, a colour map, then the pixels (32 bits, the server's byte
// order, which is this machine's).
class CFrameBuffer {
public:
    explicit CFrameBuffer(std::string path) : m_path(std::move(path)) {}

    // Takes a fresh copy of the screen; false when the file is not (yet) readable.
    bool Read() {
        m_bytes = ReadFile(m_path);
        if (m_bytes.size() < 100)
            return false;
        m_width = static_cast<int>(Field(4));
        m_height = static_cast<int>(Field(5));
        m_pitch = Field(12);
        m_pixels = Field(0) + Field(19) * 12;
        return Field(11) == 32 && m_pixels + m_pitch * static_cast<std::size_t>(m_height) <= m_bytes.size();
    }

    // 0xRRGGBB; 0 outside the screen.
    std::uint32_t Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return 0;
        std::uint32_t value = 0;
        std::memcpy(&value, m_bytes.data() + m_pixels + m_pitch * static_cast<std::size_t>(y) + 4 * static_cast<std::size_t>(x), 4);
        return value & 0xFFFFFF;
    }

    // The smallest rectangle holding every pixel of the colour; width 0 when there is none.
    xvfbtest::SGeometry FindColour(std::uint32_t colour) const {
        int left = m_width, top = m_height, right = -1, bottom = -1;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                if (!IsNear(Pixel(x, y), colour, 2))
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0)
            return {};
        return {left, top, right - left + 1, bottom - top + 1};
    }

private:
    std::size_t Field(int index) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_bytes.data()) + 4 * index;
        return (std::size_t(bytes[0]) << 24) | (std::size_t(bytes[1]) << 16) | (std::size_t(bytes[2]) << 8) | bytes[3];
    }

    std::string m_path;
    std::string m_bytes;
    int m_width = 0;
    int m_height = 0;
    std::size_t m_pitch = 0;
    std::size_t m_pixels = 0;
};

// Polls until the check holds or the limit passes; whether it held.
template <class Check>
bool WaitFor(std::chrono::milliseconds limit, Check check) {
    const auto deadline = Clock::now() + limit;
    while (!check()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Processes whose environment holds the tag: the game and everything it started.
std::vector<pid_t> TaggedProcesses(const std::string& tag) {
    std::vector<pid_t> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string environment = ReadFile(it->path().string() + "/environ");
        if (environment.find(tag) != std::string::npos)
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

// A visible window titled "Quellrun" of the given width, looked for until the limit passes;
// its id ("" when none was found) and geometry. Windows may come and go while xdotool walks the
// window tree, so a failed walk is simply tried again.
std::string FindWindow(const std::string& xdotool, int width, std::chrono::milliseconds limit,
                       xvfbtest::SGeometry* geometry) {
    std::string found;
    WaitFor(limit, [&] {
        const std::string ids = xvfbtest::Output(xdotool + "search --onlyvisible --name '^Quellrun$' 2>/dev/null");
        std::size_t start = 0;
        while (start < ids.size()) {
            const std::size_t end = std::min(ids.find('\n', start), ids.size());
            const std::string id = ids.substr(start, end - start);
            start = end + 1;
            *geometry = xvfbtest::ParseGeometry(xvfbtest::Output(xdotool + "getwindowgeometry " + id + " 2>/dev/null"));
            if (!id.empty() && geometry->width == width) {
                found = id;
                return true;
            }
        }
        return false;
    });
    return found;
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

}

TEST(ProgramXvfb, ThePlayerStartsTheSampleSeesItsScreenAndLeaves) {
    if (!xvfbtest::IsOnPath("Xvfb") || !xvfbtest::IsOnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_TRUE(std::filesystem::exists(PROGRAM)) << PROGRAM;
    ASSERT_TRUE(std::filesystem::exists(SAMPLE + "/Data/links.txt")) << SAMPLE;

    const CTempDir temp("quellrun-program");
    const std::string run = temp.Host("run");
    std::filesystem::copy(SAMPLE, run, std::filesystem::copy_options::recursive);
    temp.MakeFolder("fb");
    temp.Write("alsoft.conf", "[general]\ndrivers=null\n");
    const std::string opened = temp.Host("opened.txt");
    temp.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$QR_OPENED\"\n");
    std::filesystem::permissions(temp.Host("bin/xdg-open"), std::filesystem::perms::owner_all);

    CXvfb server;
    ASSERT_TRUE(server.Start(temp.Host("fb")));
    CFrameBuffer screen(temp.Host("fb/Xvfb_screen0"));
    // The server takes clients before the game is started (a display that cannot be opened
    // ends the launcher at once).
    const std::string xdotool = "DISPLAY=" + server.Display() + " timeout 60 xdotool ";
    ASSERT_TRUE(WaitFor(std::chrono::seconds(60), [&] {
        return !xvfbtest::Output(xdotool + "getdisplaygeometry 2>/dev/null").empty();
    })) << "display " << server.Display() << " does not answer";

    // The game's environment: everything of ours, and a tag to find what it starts.
    const std::string tag = "QR_PROGRAM_TEST=" + std::to_string(getpid()) + "-" + std::to_string(Clock::now().time_since_epoch().count());
    std::vector<std::string> environment = {
        "DISPLAY=" + server.Display(),
        "LC_ALL=de_DE.UTF-8",
        "ALSOFT_CONF=" + temp.Host("alsoft.conf"),
        "SDL_VIDEODRIVER=x11",
        "PATH=" + temp.Host("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "QR_OPENED=" + opened,
        "QUELLRUN_LOG=" + temp.Host("game.log"),
        "QUELLRUN_TRACE=" + temp.Host("trace.txt"),
        tag,
    };
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "LC_ALL" && name != "ALSOFT_CONF" && name != "SDL_VIDEODRIVER" &&
            name != "PATH" && name != "QUELLRUN_LOG" && name != "QUELLRUN_TRACE" && name != "WAYLAND_DISPLAY")
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, run.c_str());
    const std::string output = temp.Host("game.out");
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t game = 0;
    ASSERT_EQ(posix_spawn(&game, PROGRAM.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Whatever happens below, the game does not outlive the test.
    struct SReaper {
        pid_t& pid;
        ~SReaper() {
            if (pid > 0)
                xvfbtest::WaitOrKill(pid, std::chrono::milliseconds(0));
        }
    } reaper{game};
    const auto report = [&] { return "display " + server.Display() + ", game output:\n" + ReadFile(output) + "\ngame log:\n" + ReadFile(temp.Host("game.log")); };

    // The launcher, with the sample's page in its web view.
    xvfbtest::SGeometry dialog;
    ASSERT_NE(FindWindow(xdotool, 665, std::chrono::seconds(60), &dialog), "") << "no launcher\n" << report();
    const auto [frameX, frameY] = xvfbtest::ControlCentre(IDC_WEB_VIEW_FRAME);
    EXPECT_TRUE(WaitFor(std::chrono::seconds(60), [&] {
        return screen.Read() && IsNear(screen.Pixel(dialog.left + frameX, dialog.top + frameY), LAUNCHER_PAGE);
    })) << "the launcher's page did not show\n" << report();

    // "Start in windowed mode": the title screen shows in the main window.
    const auto [buttonX, buttonY] = xvfbtest::ControlCentre(IDC_START_WINDOWED);
    const auto clicked = Clock::now();
    xvfbtest::Output(xdotool + "mousemove " + std::to_string(dialog.left + buttonX) + " " +
                     std::to_string(dialog.top + buttonY) + " click 1");
    xvfbtest::SGeometry panel;
    ASSERT_TRUE(WaitFor(std::chrono::seconds(60), [&] {
        if (!screen.Read())
            return false;
        panel = screen.FindColour(PANEL);
        return panel.width == PANEL_WIDTH && panel.height == PANEL_HEIGHT;
    })) << "the title screen's panel did not show (" << panel.width << " x " << panel.height << ")\n" << report();
    const double clickToFrame = Seconds(Clock::now() - clicked);
    const int originX = panel.left - PANEL_LEFT;
    const int originY = panel.top - PANEL_TOP;
    EXPECT_TRUE(IsNear(screen.Pixel(originX + BUTTON_X, originY + BUTTON_Y), BUTTON));
    const int centreX = panel.left + PANEL_WIDTH / 2;
    const int centreY = panel.top + 40;   // above the title's text

    // Enter, held until the picture changes (input is polled once a frame), starts a race on
    // level1: the title screen goes, and the main script says so in its trace.
    xvfbtest::SGeometry mainWindow;
    const std::string window = FindWindow(xdotool, 1024, std::chrono::seconds(60), &mainWindow);
    EXPECT_EQ(mainWindow.left, originX);
    EXPECT_EQ(mainWindow.top, originY);
    xvfbtest::Output(xdotool + "windowfocus " + window);
    xvfbtest::Output(xdotool + "keydown Return");
    std::uint32_t raceFrame = 0;
    EXPECT_TRUE(WaitFor(std::chrono::seconds(60), [&] {
        raceFrame = screen.Read() ? screen.Pixel(centreX, centreY) : PANEL;
        return !IsNear(raceFrame, PANEL, 40);
    })) << report();
    xvfbtest::Output(xdotool + "keyup Return");
    EXPECT_LT((raceFrame >> 16) & 0xFF, (PANEL >> 16) & 0xFF) << std::hex << raceFrame;
    std::string trace;
    EXPECT_TRUE(WaitFor(std::chrono::seconds(60), [&] {
        trace = ReadFile(temp.Host("trace.txt"));
        return trace.find("main: got standart_action enter,1\nmain: start race level1\n") != std::string::npos;
    })) << trace;

    // Escape, held until the game has gone (a loaded machine may take longer over a frame than
    // a quick tap lasts), ends the game, which exits with 0.
    const auto escaped = Clock::now();
    xvfbtest::Output(xdotool + "keydown Escape");
    const int exitCode = xvfbtest::WaitOrKill(game, std::chrono::seconds(60));
    const double escapeToEnd = Seconds(Clock::now() - escaped);
    xvfbtest::Output(xdotool + "keyup Escape");
    game = 0;
    EXPECT_EQ(exitCode, 0) << report();

    // The settings and key bindings are written back exactly as the sample has them.
    EXPECT_EQ(ReadFile(run + "/config.cfg"), ReadFile(SAMPLE + "/config.cfg"));
    EXPECT_EQ(ReadFile(run + "/Actions.cfg"), ReadFile(SAMPLE + "/Actions.cfg"));
    // The exit page went to the desktop's opener (which runs on after the game) as a file of the
    // run folder.
    EXPECT_TRUE(WaitFor(std::chrono::seconds(30), [&] { return ReadFile(opened) == std::string(EXIT_PAGE) + "\n"; }))
        << ReadFile(opened);
    EXPECT_TRUE(std::filesystem::is_regular_file(run + "/" + EXIT_PAGE));
    // Nothing the game started is left; WebKit's network process ends within a second or so
    // on a quiet machine.
    std::vector<pid_t> left;
    EXPECT_TRUE(WaitFor(std::chrono::seconds(30), [&] { return (left = TaggedProcesses(tag)).empty(); }))
        << left.size() << " processes left";
    for (pid_t pid : left)
        kill(pid, SIGKILL);

    std::printf("launcher click to the first frame of the title screen: %.2f s\n", clickToFrame);
    std::printf("Escape to the end of the process: %.2f s\n", escapeToEnd);
    ::testing::Test::RecordProperty("click_to_first_frame_ms", static_cast<int>(clickToFrame * 1000));
    ::testing::Test::RecordProperty("escape_to_end_ms", static_cast<int>(escapeToEnd * 1000));
}
