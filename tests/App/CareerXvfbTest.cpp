// The sample game's career, played through the whole program as a player would (see
// ProgramTestSupport.h): start in windowed mode, the menu over the fly-over, a name typed and
// Enter, a race on level1 against the two computer cars run to its end (its time limit), the
// results with a place, the career saved, the menu, the saved career loaded, the nitro key
// bound anew in the options, Exit; then a second start that finds the new binding. Keys and
// mouse buttons are held until the game has seen them (it polls them once a frame). The mouse
// moves the game's own cursor by relative steps, from the window's corner, where a long move
// up and left puts it.
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "App/ProgramTestSupport.h"

namespace {

using namespace programtest;

// The panels of the career's screens (sample/make_textures.py) as 0xRRGGBB, with their sizes.
constexpr SPanel MENU = MENU_PANEL;
constexpr SPanel SAVES = {0x7040A0, 320, 400};
constexpr SPanel OPTIONS = {0x309070, 400, 440};
constexpr SPanel RESULTS = {0xA03050, 400, 440};
constexpr std::uint32_t BUTTON_PRESSED = 0x207020;
// Where the screens' buttons are, in the 1024 x 768 window (sample/Data/Interface).
struct SButton {
    const char* name;
    int x, y;
};
constexpr SButton RESULTS_SAVE = {"save", 412, 480}, RESULTS_MENU = {"menu", 512, 550};
constexpr SButton MENU_LOAD = {"load", 512, 385}, MENU_OPTIONS = {"options", 512, 440}, MENU_EXIT = {"quit", 512, 495};
constexpr SButton SLOT2 = {"slot2", 512, 340};
constexpr SButton REBIND = {"rebind", 612, 380}, OPTIONS_BACK = {"back", 512, 540};

std::string SaveStart(const std::string& path) {
    return ReadFile(path).substr(0, 8);
}

// The words after the first place the trace holds the prefix, to the end of that line; none when
// it does not hold it. (Not std::regex: GCC 12 warns falsely inside it under the sanitizers.)
std::vector<std::string> WordsAfter(const std::string& trace, const std::string& prefix) {
    std::vector<std::string> words;
    const std::size_t start = trace.find(prefix);
    if (start == std::string::npos)
        return words;
    std::istringstream line(trace.substr(start + prefix.size(), trace.find('\n', start) - start - prefix.size()));
    for (std::string word; line >> word;)
        words.push_back(word);
    return words;
}

bool IsOneOf(const std::string& word, const std::vector<std::string>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}

TEST(CareerXvfb, APlayerStartsACareerRacesSavesLoadsRebindsAKeyAndFindsItAtTheNextStart) {
    if (!xvfbtest::IsOnPath("Xvfb") || !xvfbtest::IsOnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_TRUE(std::filesystem::exists(PROGRAM)) << PROGRAM;
    ASSERT_TRUE(std::filesystem::exists(SAMPLE + "/Data/links.txt")) << SAMPLE;

    const CTempDir temp("quellrun-career");
    const std::string run = temp.Host("run");
    std::filesystem::copy(SAMPLE, run, std::filesystem::copy_options::recursive);
    // No saves at the start.
    std::filesystem::remove_all(run + "/Data/Saves");
    temp.MakeFolder("fb");
    temp.MakeFolder("first");
    temp.MakeFolder("second");
    temp.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$QR_OPENED\"\n");
    std::filesystem::permissions(temp.Host("bin/xdg-open"), std::filesystem::perms::owner_all);

    xvfbtest::CXvfb server;
    ASSERT_TRUE(server.Start(temp.Host("fb")));
    CFrameBuffer screen(temp.Host("fb/Xvfb_screen0"));
    const std::string xdotool = "DISPLAY=" + server.Display() + " timeout 60 xdotool ";
    ASSERT_TRUE(WaitFor(REPORT_LIMIT, [&] { return !xvfbtest::Output(xdotool + "getdisplaygeometry 2>/dev/null").empty(); }))
        << "display " << server.Display() << " does not answer";
    const std::string tag = "QR_CAREER_TEST=" + std::to_string(getpid()) + "-" +
                            std::to_string(Clock::now().time_since_epoch().count());

    CGame game(server.Display(), run, temp.Host("bin"), temp.Host("first"), tag);
    ASSERT_TRUE(game.IsStarted());
    std::string trace;
    // Whether the trace holds the text after the mark (the trace's length when an action began).
    std::size_t mark = 0;
    const auto traceHolds = [&](const std::string& text) {
        trace = game.Trace();
        return trace.find(text, std::min(mark, trace.size())) != std::string::npos;
    };
    // Moves the cursor onto the button and holds the left mouse button down until the game saw
    // the press; true when the screen's script then had the click.
    const auto click = [&](const SButton& button) {
        mark = game.Trace().size();
        if (!MoveGameCursor(xdotool, game, button.x, button.y))
            return false;
        if (!WaitFor(REPORT_LIMIT, [&] { return traceHolds(std::string("got mouse_button_over ") + button.name + "\n"); }))
            return false;
        // The button shows its pressed look once the game has seen the press.
        return HoldInputUntil(
            xdotool, game, "mousedown 1", "mouseup 1",
            [&](const std::string&) { return screen.Read() && screen.FindColour(BUTTON_PRESSED).width > 0; },
            std::string("got button ") + button.name + "\n");
    };
    const auto panelShows = [&](const SPanel& panel) {
        return WaitFor(REPORT_LIMIT, [&] {
            if (!screen.Read())
                return false;
            const xvfbtest::SGeometry found = screen.FindColour(panel.colour);
            return found.width == panel.width && found.height == panel.height;
        });
    };

    // The menu over the fly-over: the sky above the panel, the road moving below it.
    xvfbtest::SGeometry window;
    const double clickToMenu = StartWindowed(xdotool, screen, MENU, &window);
    ASSERT_GE(clickToMenu, 0.0) << "no menu\n" << game.Report();
    ASSERT_TRUE(panelShows(MENU));
    const std::uint32_t sky = screen.Pixel(window.left + 512, window.top + 40);
    EXPECT_GT(sky & 0xFF, 150u) << std::hex << sky;
    EXPECT_GT(sky & 0xFF, (sky >> 16) & 0xFF) << std::hex << sky;
    const CFrameBuffer before = screen;
    int changed = 0;
    EXPECT_TRUE(WaitFor(REPORT_LIMIT, [&] {
        changed = 0;
        for (int x = 0; screen.Read() && x < 1024; ++x)
            changed += !IsNear(before.Pixel(window.left + x, window.top + 700), screen.Pixel(window.left + x, window.top + 700), 8);
        return changed > 20;
    })) << "the fly-over stands still: " << changed << " pixels changed";
    EXPECT_TRUE(traceHolds("main: fly-over level2\nmain: screen menu\n")) << trace;

    // A name, a letter at a time, and Enter: a career as TEST, the race on level1.
    std::string typed;
    for (const char* letter : {"t", "e", "s", "t"}) {
        typed += static_cast<char>(std::toupper(letter[0]));
        ASSERT_TRUE(HoldKey(xdotool, game, letter, "menu: name " + typed + "\n")) << game.Trace();
    }
    ASSERT_TRUE(HoldKey(xdotool, game, "Return", "main: start race level1\n", "main: got standart_action enter,0\n"))
        << game.Trace() << game.Report();
    EXPECT_TRUE(traceHolds("main: got standart_action enter,1\nmain: new career TEST car jeep\n")) << trace;
    // The race shows without the menu; the countdown runs to "go".
    EXPECT_TRUE(WaitFor(REPORT_LIMIT, [&] { return traceHolds("main: cue voice_go\n"); })) << trace;
    ASSERT_TRUE(screen.Read());
    EXPECT_EQ(screen.FindColour(MENU.colour).width, 0);
    // (The start shot's letterbox covers the top and bottom.)
    const std::uint32_t centre = screen.Pixel(window.left + 512, window.top + 384);
    EXPECT_FALSE(IsNear(centre, 0, 8)) << std::hex << centre;

    // The race runs to its end (nobody drives the player's car: its time limit), then the
    // results with the place, the medal and the best lap.
    ASSERT_TRUE(WaitFor(std::chrono::seconds(240), [&] { return traceHolds("main: results place "); }))
        << trace << game.Report();
    const std::vector<std::string> results = WordsAfter(trace, "main: results place ");
    ASSERT_TRUE(results.size() >= 4 && IsOneOf(results[0], {"1st", "2nd", "3rd"}) && results[1] == "medal" &&
                IsOneOf(results[2], {"none", "gold", "silver", "bronze"}) && results[3] == "best")
        << trace;
    const std::string place = results[0], medal = results[2];
    ASSERT_TRUE(panelShows(RESULTS)) << game.Report();

    // Saved: NewPlayer wrote the new profile into slot 0, so the career goes to the first free
    // slot, 1; both files begin with the profile name.
    ASSERT_TRUE(click(RESULTS_SAVE)) << trace;
    ASSERT_TRUE(WaitFor(REPORT_LIMIT, [&] { return traceHolds("main: saves TEST|TEST|\n"); })) << trace;
    const std::string profile("\x04\x00\x00\x00TEST", 8);
    EXPECT_EQ(SaveStart(run + "/Data/Saves/save0.sav"), profile);
    EXPECT_EQ(SaveStart(run + "/Data/Saves/save1.sav"), profile);
    EXPECT_FALSE(std::filesystem::exists(run + "/Data/Saves/save2.sav"));

    // Back to the menu, and the saved career loaded from the saves screen.
    ASSERT_TRUE(click(RESULTS_MENU)) << trace;
    ASSERT_TRUE(panelShows(MENU));
    ASSERT_TRUE(click(MENU_LOAD)) << trace;
    ASSERT_TRUE(panelShows(SAVES));
    ASSERT_TRUE(click(SLOT2)) << trace;
    ASSERT_TRUE(WaitFor(REPORT_LIMIT, [&] { return traceHolds("main: loaded slot 2 profile TEST race "); })) << trace;
    ASSERT_TRUE(panelShows(MENU));

    // The nitro key bound to N in the options, written to Actions.cfg at once.
    ASSERT_TRUE(click(MENU_OPTIONS)) << trace;
    ASSERT_TRUE(panelShows(OPTIONS));
    ASSERT_TRUE(click(REBIND)) << trace;
    // The binding takes the key's release, which the game sees only after it saw the press (the
    // screens have its letter).
    ASSERT_TRUE(HoldKey(xdotool, game, "n", "options: got key 110\n", "options: bound nitro N\n")) << game.Trace();
    std::string bindings = ReadFile(SAMPLE + "/Actions.cfg");
    const std::string nitro = "nitro;Nitro;Space;false\r\n";
    ASSERT_NE(bindings.find(nitro), std::string::npos);
    bindings.replace(bindings.find(nitro), nitro.size(), "nitro;Nitro;N;false\r\n");
    EXPECT_EQ(ReadFile(run + "/Actions.cfg"), bindings);
    ASSERT_TRUE(click(OPTIONS_BACK)) << trace;
    ASSERT_TRUE(panelShows(MENU));

    // Exit from the menu: the game ends with 0 and leaves the settings as they were.
    ASSERT_TRUE(click(MENU_EXIT)) << trace;
    EXPECT_EQ(game.Wait(REPORT_LIMIT), 0) << game.Report();
    EXPECT_EQ(ReadFile(run + "/config.cfg"), ReadFile(SAMPLE + "/config.cfg"));
    // Nothing was missing: no warning about a file, sound, weapon, string or screen.
    const std::string log = game.Log();
    EXPECT_EQ(log.find("\n["), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(trace.find(": missing "), std::string::npos) << trace;
    const std::string firstTrace = game.Trace();

    // The next start reads the new binding back; Escape leaves the menu and the game.
    CGame second(server.Display(), run, temp.Host("bin"), temp.Host("second"), tag);
    ASSERT_TRUE(second.IsStarted());
    ASSERT_GE(StartWindowed(xdotool, screen, MENU, &window), 0.0) << "no menu\n" << second.Report();
    EXPECT_NE(second.Trace().find("main: keys Up,Down,Left,Right,LCtrl,LAlt,M,E,Q,N,C,R\n"), std::string::npos)
        << second.Trace();
    EXPECT_TRUE(HoldKey(xdotool, second, "Escape", "main: quit\n")) << second.Trace();
    EXPECT_EQ(second.Wait(REPORT_LIMIT), 0) << second.Report();
    EXPECT_EQ(ReadFile(run + "/config.cfg"), ReadFile(SAMPLE + "/config.cfg"));

    // Nothing the game started is left.
    std::vector<pid_t> left;
    EXPECT_TRUE(WaitFor(REPORT_LIMIT, [&] { return (left = TaggedProcesses(tag)).empty(); }))
        << left.size() << " processes left";
    for (pid_t pid : left)
        kill(pid, SIGKILL);

    // The figures.
    std::printf("launcher click to the menu over the fly-over: %.2f s\n", clickToMenu);
    ::testing::Test::RecordProperty("click_to_menu_ms", static_cast<int>(clickToMenu * 1000));
    const std::vector<std::string> menu = WordsAfter(firstTrace, "main: menu frames ");
    if (menu.size() >= 3 && menu[1] == "median")
        std::printf("menu over the fly-over: median frame %s ms over %s frames\n", menu[2].c_str(), menu[0].c_str());
    const std::vector<std::string> saved = WordsAfter(firstTrace, "main: saved TEST in ");
    if (!saved.empty())
        std::printf("SaveGame: %s ms\n", saved[0].c_str());
    const std::vector<std::string> loaded = WordsAfter(firstTrace, "main: loaded slot 2 profile TEST race ");
    if (loaded.size() >= 3 && loaded[1] == "in")
        std::printf("LoadGame: %s ms\n", loaded[2].c_str());
    std::printf("results: place %s, medal %s\n", place.c_str(), medal.c_str());
}
