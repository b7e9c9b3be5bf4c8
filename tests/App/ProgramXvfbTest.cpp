// The whole game program with the sample game, on an X server of its own (Xvfb, its screen read
// from the framebuffer file it keeps), driven with xdotool as a player would: start in windowed
// mode from the launcher, see the menu, hold Enter to start a career with its race on level1
// against two computer cars, wait out the start cinema and the countdown, hold accelerate and
// then fire, press Escape twice (the race, then the menu and the game). The sample's scripts
// write what they receive to a trace file, which the test reads beside the screen. Runs under a
// locale with a decimal comma, without sound (OpenAL's null output) and with a stand-in for
// xdg-open that records what the game opens. Skipped where Xvfb or xdotool is missing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "App/LauncherDialog.h"
#include "App/ProgramTestSupport.h"
#include "App/XvfbTestSupport.h"
#include "Support/TempDir.h"

namespace {

using namespace programtest;
using xvfbtest::CXvfb;

// Colours of the sample's career texture (sample/make_textures.py) as 0xRRGGBB, and where the
// menu (sample/Data/Interface/menu1024.int) puts them in the 1024 x 768 window.
constexpr std::uint32_t LAUNCHER_PAGE = 0x183050;
constexpr std::uint32_t PANEL = 0x2060A0;
constexpr std::uint32_t BUTTON = 0x40A040;
constexpr int PANEL_LEFT = 352, PANEL_TOP = 164, PANEL_WIDTH = 320, PANEL_HEIGHT = 440;
constexpr int BUTTON_X = 418, BUTTON_Y = 338;   // inside "New career", left of its label
// The links file's exit address names the sample's own page, which the opener opens as a file.
constexpr const char* EXIT_PAGE = "Data/Launcher/thanks.html";

std::uint32_t Red(std::uint32_t pixel) { return (pixel >> 16) & 0xFF; }
std::uint32_t Green(std::uint32_t pixel) { return (pixel >> 8) & 0xFF; }
std::uint32_t Blue(std::uint32_t pixel) { return pixel & 0xFF; }

bool IsLand(std::uint32_t pixel) { return Green(pixel) > Blue(pixel) + 30; }

// Pixels of the cars' paint in a rectangle: the player's yellow jeep and the computer cars' red
// and green ones (darker than the red of the kerbs and the green of the grass at the roadside).
struct SColourCount {
    int red = 0, green = 0, yellow = 0;
};

SColourCount CountCarColours(const CFrameBuffer& frame, int left, int top, int width, int height) {
    SColourCount count;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const std::uint32_t p = frame.Pixel(x, y);
            const std::uint32_t r = Red(p), g = Green(p), b = Blue(p);
            count.red += r >= 100 && r <= 200 && g < 70 && b < 70;
            count.green += g >= 70 && r < 100 && g > r + 30 && g > b + 30;
            count.yellow += r > 140 && g > 110 && b < 100 && r > b + 70;
        }
    }
    return count;
}

// The white pixels of a rectangle (the display's texts), as offsets into it.
std::set<std::pair<int, int>> WhitePixels(const CFrameBuffer& frame, int left, int top, int width, int height) {
    std::set<std::pair<int, int>> white;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = frame.Pixel(left + x, top + y);
            if (Red(p) > 220 && Green(p) > 220 && Blue(p) > 220)
                white.insert({x, y});
        }
    }
    return white;
}

// The window's picture (1024 x 768 from the origin) as a binary PPM file, kept for a look after a
// failed check of the screen: the test's own folder goes with the test.
std::string SaveWindow(const CFrameBuffer& frame, int originX, int originY, const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream out(path, std::ios::binary);
    out << "P6\n1024 768\n255\n";
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const std::uint32_t p = frame.Pixel(originX + x, originY + y);
            out.put(static_cast<char>(Red(p))).put(static_cast<char>(Green(p))).put(static_cast<char>(Blue(p)));
        }
    }
    return path;
}

// The "x,y" positions of the trace lines that begin with the prefix, in their order.
std::vector<std::pair<double, double>> Positions(const std::string& trace, const std::string& prefix) {
    std::vector<std::pair<double, double>> positions;
    for (std::size_t at = trace.find(prefix); at != std::string::npos; at = trace.find(prefix, at + 1)) {
        if (at > 0 && trace[at - 1] != '\n')
            continue;
        double x = 0, y = 0;
        // The script writes the numbers with a point whatever the locale.
        std::istringstream in(trace.substr(at + prefix.size(), trace.find('\n', at) - at - prefix.size()));
        in.imbue(std::locale::classic());
        char comma = 0;
        if (in >> x >> comma >> y && comma == ',')
            positions.emplace_back(x, y);
    }
    return positions;
}

}

TEST(ProgramXvfb, ThePlayerStartsTheSampleRacesOnLevel1AndLeaves) {
    if (!xvfbtest::IsOnPath("Xvfb") || !xvfbtest::IsOnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";

    const CTempDir temp("quellrun-program");
    const std::string run = temp.Host("run");
    const std::string opened = temp.Host("files/opened.txt");
    CXvfb server;
    std::string xdotool;
    ASSERT_NO_FATAL_FAILURE(PrepareRun(temp, run, server, &xdotool));
    CFrameBuffer screen(temp.Host("fb/Xvfb_screen0"));

    // The game, with a tag to find what it starts; its trace, log and output in "files".
    const std::string tag = "QR_PROGRAM_TEST=" + std::to_string(getpid()) + "-" + std::to_string(Clock::now().time_since_epoch().count());
    CGame game(server.Display(), run, temp.Host("bin"), temp.MakeFolder("files"), tag);
    ASSERT_TRUE(game.IsStarted());
    const auto report = [&] { return "display " + server.Display() + ", " + game.Report(); };

    // The launcher, with the sample's page in its web view.
    xvfbtest::SGeometry dialog;
    ASSERT_NE(FindWindow(xdotool, 665, REPORT_LIMIT, &dialog), "") << "no launcher\n" << report();
    const auto [frameX, frameY] = xvfbtest::ControlCentre(IDC_WEB_VIEW_FRAME);
    EXPECT_TRUE(WaitFor(REPORT_LIMIT, [&] {
        return screen.Read() && IsNear(screen.Pixel(dialog.left + frameX, dialog.top + frameY), LAUNCHER_PAGE);
    })) << "the launcher's page did not show\n" << report();

    // "Start in windowed mode": the menu shows in the main window.
    const auto [buttonX, buttonY] = xvfbtest::ControlCentre(IDC_START_WINDOWED);
    const auto clicked = Clock::now();
    xvfbtest::Output(xdotool + "mousemove " + std::to_string(dialog.left + buttonX) + " " +
                     std::to_string(dialog.top + buttonY) + " click 1");
    xvfbtest::SGeometry panel;
    ASSERT_TRUE(WaitFor(REPORT_LIMIT, [&] {
        if (!screen.Read())
            return false;
        panel = screen.FindColour(PANEL);
        return panel.width == PANEL_WIDTH && panel.height == PANEL_HEIGHT;
    })) << "the menu's panel did not show (" << panel.width << " x " << panel.height << ")\n" << report();
    const double clickToFrame = Seconds(Clock::now() - clicked);
    const int originX = panel.left - PANEL_LEFT;
    const int originY = panel.top - PANEL_TOP;
    EXPECT_TRUE(IsNear(screen.Pixel(originX + BUTTON_X, originY + BUTTON_Y), BUTTON));
    const int centreX = panel.left + PANEL_WIDTH / 2;
    const int centreY = panel.top + 8;   // above the title's text

    // Enter starts a career (under the name the menu takes for an empty name box) with its race
    // on level1: the main script says so in its trace, and the menu goes.
    xvfbtest::SGeometry mainWindow;
    const std::string window = FindWindow(xdotool, 1024, REPORT_LIMIT, &mainWindow);
    EXPECT_EQ(mainWindow.left, originX);
    EXPECT_EQ(mainWindow.top, originY);
    xvfbtest::Output(xdotool + "windowfocus " + window);
    std::string trace;
    EXPECT_TRUE(HoldKey(xdotool, game, "Return",
                        "main: got menu_enter \nmain: new career PLAYER car jeep\nmain: start race level1\n",
                        "main: got standart_action enter,0\n"))
        << game.Trace() << report();
    std::uint32_t raceFrame = 0;
    EXPECT_TRUE(WaitFor(REPORT_LIMIT, [&] {
        raceFrame = screen.Read() ? screen.Pixel(centreX, centreY) : PANEL;
        return !IsNear(raceFrame, PANEL, 40);
    })) << report();
    EXPECT_EQ(screen.FindColour(PANEL).width, 0) << std::hex << raceFrame;

    // The race. The start cinema, then the countdown, hold every car until "GO!"; meanwhile the
    // computer cars stand just ahead on the grid, the red and the green one.
    const auto traceHolds = [&](const std::string& text) {
        trace = game.Trace();
        return trace.find(text) != std::string::npos;
    };
    ASSERT_TRUE(WaitFor(REPORT_LIMIT, [&] { return traceHolds("main: count 3\n"); }))
        << trace << report();
    // The chase camera's first pictures (the cinema's last one may still be on the screen).
    SColourCount grid;
    EXPECT_TRUE(WaitFor(REPORT_LIMIT, [&] {
        grid = screen.Read() ? CountCarColours(screen, originX + 400, originY + 380, 224, 140) : SColourCount();
        return grid.red >= 40 && grid.green >= 40;
    })) << grid.red << " red and " << grid.green << " green pixels";
    ASSERT_TRUE(WaitFor(REPORT_LIMIT, [&] { return traceHolds("main: count go\n"); })) << trace;

    // Accelerate, held until the car has left the start gate behind; then fire, held until the
    // car has shot.
    EXPECT_TRUE(HoldKeyUntil(
        xdotool, game, "Up",
        [](const std::string& since) {
            const auto player = Positions(since, "game_interface: player ");
            return since.find("jeep: got key_action accelerate,1\n") != std::string::npos && !player.empty() &&
                   player.back().first > 30.0;
        },
        "jeep: got key_action accelerate,0\n"))
        << game.Trace();
    ASSERT_TRUE(screen.Read());
    const CFrameBuffer driven = screen;
    EXPECT_TRUE(HoldKey(xdotool, game, "Control_L", "jeep: shot trasser11 ", "jeep: got key_action fire,0\n"))
        << game.Trace();
    trace = game.Trace();

    // What the player sees: the display's texts (time, lap, life) in their places, the time
    // counting down; the sky's gradient from the blue zenith to its pale horizon above the
    // land; the yellow car ahead of the camera.
    const auto timeText = [&](const CFrameBuffer& frame) { return WhitePixels(frame, originX + 830, originY + 35, 100, 35); };
    EXPECT_TRUE(WaitFor(REPORT_LIMIT, [&] { return screen.Read() && timeText(screen) != timeText(driven); }));
    const CFrameBuffer* frames[] = {&driven, &screen};
    for (const CFrameBuffer* frame : frames) {
        const bool hadFailed = ::testing::Test::HasFailure();
        EXPECT_GE(timeText(*frame).size(), 50u) << "time";
        EXPECT_GE(WhitePixels(*frame, originX + 10, originY + 15, 190, 30).size(), 20u) << "lap";
        EXPECT_GE(WhitePixels(*frame, originX + 244, originY + 560, 70, 26).size(), 50u) << "life";
        const int x = originX + 700;
        int land = 120;
        while (land < 700 && !IsLand(frame->Pixel(x, originY + land)))
            ++land;
        EXPECT_GT(land, 250);
        EXPECT_LT(land, 600);
        const std::uint32_t zenith = frame->Pixel(x, originY + 120);
        const std::uint32_t horizon = frame->Pixel(x, originY + land - 12);
        EXPECT_TRUE(Blue(zenith) >= 200 && Red(zenith) <= 140) << std::hex << zenith;
        // Pale and warm where the dome meets the land, however the light and the haze fall.
        EXPECT_TRUE(Red(horizon) >= 130 && Red(horizon) >= Red(zenith) + 40 && Blue(horizon) < Red(horizon) + 60)
            << std::hex << horizon << " over " << zenith;
        EXPECT_GE(CountCarColours(*frame, originX + 400, originY + 560, 224, 208).yellow, 2000);
        if (!hadFailed && ::testing::Test::HasFailure()) {
            const std::string name = "quellrun-program-" + std::to_string(getpid()) + (frame == &driven ? "-driven" : "-later") + ".ppm";
            std::printf("the frame looked at: %s\n", SaveWindow(*frame, originX, originY, name).c_str());
        }
    }

    // The reset key (R) puts the car back on the road (Spawn). Off the road first: accelerate
    // and Left held until the car's traced place lies beyond the kerb, both let go, the release
    // seen by the car's script. R is then held until the script has put the car back: its last
    // place before lies off level1's road, its next place on it. The road: the ring of two
    // 240-unit straights and half circles of 90 round (sample/make_track.py), 9 either side of
    // the centre line, the kerb 12.
    const auto offCentre = [](const std::pair<double, double>& place) {
        const auto [x, y] = place;
        return std::fabs(x) <= 120.0 ? std::fabs(std::fabs(y) - 90.0)
                                     : std::fabs(std::hypot(std::fabs(x) - 120.0, y) - 90.0);
    };
    EXPECT_TRUE(HoldInputUntil(
        xdotool, game, "keydown Up Left", "keyup Up Left",
        [&](const std::string& since) {
            const auto places = Positions(since, "jeep: at ");
            return !places.empty() && offCentre(places.back()) > 12.0;
        },
        "jeep: set_car_params 0,0\n"))
        << game.Trace();
    EXPECT_TRUE(HoldKey(xdotool, game, "r", "jeep: reset key\n")) << game.Trace();
    std::vector<std::pair<double, double>> before, after;
    EXPECT_TRUE(WaitFor(REPORT_LIMIT, [&] {
        trace = game.Trace();
        const std::size_t reset = trace.find("jeep: reset key\n");
        if (reset == std::string::npos)
            return false;
        before = Positions(trace.substr(0, reset), "jeep: at ");
        after = Positions(trace.substr(reset), "jeep: at ");
        return !after.empty();
    })) << trace;
    EXPECT_FALSE(before.empty()) << trace;
    if (!before.empty()) {
        EXPECT_GT(offCentre(before.back()), 9.0) << before.back().first << "," << before.back().second;
    }
    if (!after.empty()) {
        EXPECT_LT(offCentre(after.front()), 9.0) << after.front().first << "," << after.front().second;
    }
    if (!before.empty() && !after.empty())
        std::printf("reset key: from %.1f to %.1f off the centre line\n", offCentre(before.back()), offCentre(after.front()));

    // What the scripts saw: the display set up, the car's limits and controls, the accelerate
    // key, the shots, and the cars moving round the track.
    for (const char* line : {"gamemenu: got set_money ", "gamemenu: got init_game_interface",
                             "game_interface: got init_game_interface", "jeep: got set_car_params ",
                             "jeep: got key_action accelerate,1", "jeep: set_car_params 1,0",
                             "jeep: got key_action fire,1", "jeep: shot trasser11 "})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
    const auto player = Positions(trace, "game_interface: player ");
    ASSERT_GE(player.size(), 3u) << trace;
    EXPECT_GT(std::hypot(player.back().first - player.front().first, player.back().second - player.front().second), 20.0);
    for (const char* enemy : {"game_interface: enemy0 ", "game_interface: enemy1 "}) {
        const auto positions = Positions(trace, enemy);
        const std::set<std::pair<double, double>> distinct(positions.begin(), positions.end());
        EXPECT_GE(distinct.size(), 2u) << enemy;
    }
    // Every name the race fired, played or loaded was found: the log holds no tagged warning.
    const std::string log = game.Log();
    EXPECT_EQ(log.find(": ["), std::string::npos) << log;

    // Escape leaves the race for the menu; it is let go, and the release seen, before it is
    // pressed again.
    EXPECT_TRUE(HoldKey(xdotool, game, "Escape", "main: end race level1 left\n", "main: got standart_action escape,0\n"))
        << game.Trace();
    // Escape again on the menu asks first (the career is not saved); left without saving, the
    // game ends and exits with 0.
    const auto escaped = Clock::now();
    EXPECT_TRUE(EscapeAndLeaveUnsaved(xdotool, game)) << game.Trace();
    const int exitCode = game.Wait(REPORT_LIMIT);
    const double escapeToEnd = Seconds(Clock::now() - escaped);
    EXPECT_EQ(exitCode, 0) << report();
    // Everything was taken down before the exit: the audio output was closed.
    EXPECT_EQ(game.Output().find("AL lib: (EE)"), std::string::npos) << game.Output();

    // The settings and key bindings are written back exactly as the sample has them.
    EXPECT_EQ(ReadFile(run + "/config.cfg"), ReadFile(SAMPLE + "/config.cfg"));
    EXPECT_EQ(ReadFile(run + "/Actions.cfg"), ReadFile(SAMPLE + "/Actions.cfg"));
    // The exit page went to the desktop's opener (which runs on after the game) as a file of the
    // run folder.
    EXPECT_TRUE(WaitFor(REPORT_LIMIT, [&] { return ReadFile(opened) == std::string(EXIT_PAGE) + "\n"; }))
        << ReadFile(opened);
    EXPECT_TRUE(std::filesystem::is_regular_file(run + "/" + EXIT_PAGE));
    // Nothing the game started is left; WebKit's network process ends within a second or so
    // on a quiet machine.
    std::vector<pid_t> left;
    EXPECT_TRUE(WaitFor(REPORT_LIMIT, [&] { return (left = TaggedProcesses(tag)).empty(); }))
        << left.size() << " processes left";
    for (pid_t pid : left)
        kill(pid, SIGKILL);

    std::printf("launcher click to the first frame of the menu: %.2f s\n", clickToFrame);
    std::printf("Escape and the question's leave to the end of the process: %.2f s\n", escapeToEnd);
    ::testing::Test::RecordProperty("click_to_first_frame_ms", static_cast<int>(clickToFrame * 1000));
    ::testing::Test::RecordProperty("escape_to_end_ms", static_cast<int>(escapeToEnd * 1000));
}
