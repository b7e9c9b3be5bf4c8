// The sample game's career, played through the whole program as a player would (see
// ProgramTestSupport.h): start in windowed mode, the menu over the fly-over, a name typed and
// Enter, races run to the end of their clock, results, saves, loads, the options; and starts
// with bad data. Keys and mouse buttons are held until the game has acknowledged them in its
// trace (it polls them once a frame, and a loaded machine may take 200 ms over a frame). The
// mouse moves the game's own cursor by relative steps, from the window's corner, where a long
// move up and left puts it. The race's clock is shortened for the tests (QUELLRUN_RACE_LIMIT).
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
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
constexpr std::uint32_t NOTICE_BACKING = 0x902018;
// Where the screens' buttons are, in the 1024 x 768 window (sample/Data/Interface).
struct SButton {
    const char* name;
    int x, y;
};
constexpr SButton RESULTS_SAVE = {"save", 412, 480}, RESULTS_NEXT = {"next", 612, 480}, RESULTS_MENU = {"menu", 512, 550};
constexpr SButton MENU_CONTINUE = {"continue", 512, 290}, MENU_NEW = {"new", 512, 338}, MENU_LOAD = {"load", 512, 386}, MENU_OPTIONS = {"options", 512, 434}, MENU_EXIT = {"quit", 512, 482};
constexpr SButton SLOT1 = {"slot1", 512, 269}, SLOT2 = {"slot2", 512, 329}, SAVES_BACK = {"back", 512, 540};
constexpr SButton REBIND = {"rebind", 612, 380}, OPTIONS_BACK = {"back", 512, 540};
constexpr SButton EXIT_SAVE = {"save", 512, 370}, EXIT_LEAVE = {"leave", EXIT_LEAVE_X, EXIT_LEAVE_Y};
// The display's texts (sample/Data/Interface/game_interface1024.int): the countdown's place in
// the middle, the clock in the upper right, both over the sky.
constexpr xvfbtest::SGeometry COUNTDOWN = {452, 144, 120, 80};
constexpr xvfbtest::SGeometry CLOCK = {796, 8, 220, 90};
// A column just inside the left edge of the display's backdrops in the lower and the upper left,
// at every size.
constexpr int PANEL_EDGE = 9;

constexpr auto SHORT = std::chrono::seconds(60);
constexpr auto RACE = std::chrono::seconds(240);
constexpr const char* RACE_SECONDS = "20";

// A save file as the game writes it: the profile and player names, the saving time (eight
// 16-bit values), the races passed, the points, eighteen levels without medal or record.
std::string SaveFile(const std::string& profile, int racesPassed, int minute) {
    std::string bytes;
    const auto int32 = [&](std::int32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); };
    const auto uint16 = [&](std::uint16_t value) { bytes.append(reinterpret_cast<const char*>(&value), 2); };
    int32(static_cast<std::int32_t>(profile.size()));
    bytes += profile;
    int32(4);
    bytes += "jeep";
    for (int value : {2026, 11, 2, 17, 9, minute, 30, 0})
        uint16(static_cast<std::uint16_t>(value));
    int32(racesPassed);
    int32(0);
    for (int level = 0; level < 18; ++level) {
        int32(4);
        const float none = 0.0f;
        bytes.append(reinterpret_cast<const char*>(&none), 4);
        int32(4);
        int32(0);
    }
    return bytes;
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

// The text with every digit after its first `kept` characters shown as '#': a line whose
// clock-made figures differ from run to run, compared whole.
std::string DigitsMasked(std::string text, const std::string& kept) {
    const std::size_t from = text.compare(0, kept.size(), kept) == 0 ? kept.size() : 0;
    for (std::size_t i = from; i < text.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            text[i] = '#';
    return text;
}

bool IsOneOf(const std::string& word, const std::vector<std::string>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Pixels of a box of the window that are white ink or its black rim: what an outlined text
// shows, whatever lies behind it.
struct SInk {
    int white = 0;
    int black = 0;
};

class CareerXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfbtest::IsOnPath("Xvfb") || !xvfbtest::IsOnPath("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_NO_FATAL_FAILURE(PrepareRun(m_temp, m_run, m_server, &m_xdotool, SHORT));
        std::filesystem::remove_all(m_run + "/Data/Saves");
        setenv("QUELLRUN_RACE_LIMIT", RACE_SECONDS, 1);
    }

    void TearDown() override {
        m_game.reset();
        unsetenv("QUELLRUN_RACE_LIMIT");
        // Nothing the game started is left.
        std::vector<pid_t> left;
        EXPECT_TRUE(WaitFor(std::chrono::seconds(30), [&] { return (left = TaggedProcesses(m_tag)).empty(); }))
            << left.size() << " processes left";
        for (pid_t pid : left)
            kill(pid, SIGKILL);
    }

    // A start of the game with its own trace and log, from the launcher's windowed start to the
    // menu in a window of that width; the seconds from the click until the menu's panel showed,
    // -1 when it did not.
    double Start(const std::string& files, int width = 1024) {
        m_temp.MakeFolder(files);
        m_game = std::make_unique<CGame>(m_server.Display(), m_run, m_temp.Host("bin"), m_temp.Host(files), m_tag);
        if (!m_game->IsStarted())
            return -1;
        m_mark = 0;
        return StartWindowed(m_xdotool, m_screen, MENU, &m_window, nullptr, width);
    }

    // Whether the trace holds the text after the mark (the trace's length when an action began).
    bool TraceHolds(const std::string& text) {
        m_trace = m_game->Trace();
        return m_trace.find(text, std::min(m_mark, m_trace.size())) != std::string::npos;
    }
    bool Awaits(const std::string& text, std::chrono::seconds limit = SHORT) {
        return WaitFor(limit, [&] { return TraceHolds(text); });
    }
    void Mark() { m_mark = m_game->Trace().size(); }

    // Holds the key down until the trace shows what it was to do, and after it is let go waits
    // for `released` ("" for none), as HoldKey; the mark is where the press began.
    bool Hold(const std::string& key, const std::string& seen, const std::string& released = "") {
        Mark();
        const bool isSeen = HoldKey(m_xdotool, *m_game, key, seen, released);
        m_trace = m_game->Trace();
        return isSeen;
    }

    // Moves the cursor onto the button and holds the left mouse button down until the game saw
    // the press (the button shows its pressed look); true when the screen's script then had the
    // click, which comes with the release.
    bool Click(const SButton& button) {
        Mark();
        if (!MoveGameCursor(m_xdotool, *m_game, button.x, button.y) ||
            !Awaits(std::string("got mouse_button_over ") + button.name + "\n"))
            return false;
        Mark();
        const bool isClicked = HoldInputUntil(
            m_xdotool, *m_game, "mousedown 1", "mouseup 1",
            [&](const std::string&) { return m_screen.Read() && m_screen.FindColour(BUTTON_PRESSED).width > 0; },
            std::string("got button ") + button.name + "\n");
        m_trace = m_game->Trace();
        return isClicked;
    }

    // Escape on the menu with a career not saved, and the question answered "leave"; whether
    // the game quit.
    bool LeaveUnsaved(int width = 1024, int height = 768) {
        Mark();
        const bool isLeft = EscapeAndLeaveUnsaved(m_xdotool, *m_game, width, height);
        m_trace = m_game->Trace();
        return isLeft;
    }

    bool PanelShows(const SPanel& panel) {
        return WaitFor(SHORT, [&] {
            if (!m_screen.Read())
                return false;
            const xvfbtest::SGeometry found = m_screen.FindColour(panel.colour);
            return found.width == panel.width && found.height == panel.height;
        });
    }

    // Types the letters into the menu's name box, each held until the box shows it.
    bool Type(const std::vector<std::string>& keys, std::string* box) {
        for (const std::string& key : keys) {
            *box += key == "space" ? ' ' : static_cast<char>(std::toupper(key[0]));
            if (!Hold(key, "menu: name " + *box + "\n"))
                return false;
        }
        return true;
    }

    // A pixel of the window, from its corner.
    std::uint32_t Pixel(int x, int y) const { return m_screen.Pixel(m_window.left + x, m_window.top + y); }

    // Whether the pixel shows the race display's backdrop (sample/make_race_textures.py, two
    // thirds opaque) over what the other pixel shows.
    static bool IsBackdropOver(std::uint32_t pixel, std::uint32_t under) {
        const auto mix = [](int backdrop, int under) { return (backdrop * 170 + under * 85) / 255; };
        const std::uint32_t want = std::uint32_t(mix(10, int((under >> 16) & 0xFF))) << 16 |
                                   std::uint32_t(mix(14, int((under >> 8) & 0xFF))) << 8 |
                                   std::uint32_t(mix(24, int(under & 0xFF)));
        return IsNear(pixel, want, 10);
    }

    SInk Ink(const xvfbtest::SGeometry& box) const {
        SInk ink;
        for (int y = box.top; y < box.top + box.height; ++y) {
            for (int x = box.left; x < box.left + box.width; ++x) {
                const std::uint32_t pixel = m_screen.Pixel(m_window.left + x, m_window.top + y);
                ink.white += IsNear(pixel, 0xFFFFFF, 6);
                ink.black += IsNear(pixel, 0x000000, 40);
            }
        }
        return ink;
    }

    // The rows of the notices' backing (a dark red over whatever lies behind) in the column x of
    // the window, counted from its top; 0 while none shows.
    int NoticeRows(int x) const {
        int rows = 0;
        for (int y = 0; y < 300; ++y) {
            const std::uint32_t pixel = m_screen.Pixel(m_window.left + x, m_window.top + y);
            rows += ((pixel >> 16) & 0xFF) > 100 && (pixel & 0xFF) < 60 && ((pixel >> 8) & 0xFF) < 80;
        }
        return rows;
    }

    // The notices' backing (sample/make_textures.py, nine tenths opaque) over whatever lies
    // behind it.
    static bool IsNoticeBacking(std::uint32_t pixel) { return IsNear(pixel, NOTICE_BACKING, 24); }

    // The pixels of the window that show the notices' backing.
    int NoticeArea() const {
        int area = 0;
        for (int y = 0; y < m_window.height; ++y)
            for (int x = 0; x < m_window.width; ++x)
                area += IsNoticeBacking(m_screen.Pixel(m_window.left + x, m_window.top + y));
        return area;
    }

    // What of the notices lies on the menu's panel (320 x 440 of its colour): pixels of the
    // panel's side margins, where the menu draws nothing, not of the panel's colour (a text drawn
    // over it), and pixels of the backing in the columns along either side of the panel (a
    // backing drawn under it shows there).
    struct SOverlap {
        int onPanel = 0;
        int besidePanel = 0;
    };
    SOverlap NoticesOnPanel() const {
        constexpr int MARGIN = 14, BESIDE = 3;
        SOverlap overlap;
        const xvfbtest::SGeometry panel = m_screen.FindColour(MENU.colour);
        const int right = panel.left + panel.width - 1;
        for (int y = panel.top; y < panel.top + panel.height; ++y) {
            for (int i = 0; i < MARGIN; ++i) {
                overlap.onPanel += !IsNear(m_screen.Pixel(panel.left + i, y), MENU.colour, 2);
                overlap.onPanel += !IsNear(m_screen.Pixel(right - i, y), MENU.colour, 2);
            }
            for (int i = 1; i <= BESIDE; ++i) {
                overlap.besidePanel += IsNoticeBacking(m_screen.Pixel(panel.left - i, y));
                overlap.besidePanel += IsNoticeBacking(m_screen.Pixel(right + i, y));
            }
        }
        return overlap;
    }

    // The notices shown, neither their backing nor their text meeting the menu's panel.
    void ExpectNoticesOffThePanel() {
        SOverlap overlap;
        ASSERT_TRUE(AwaitNoticesShown(&overlap)) << m_trace;
        EXPECT_EQ(overlap.onPanel, 0);
        EXPECT_EQ(overlap.besidePanel, 0);
    }
    // Waits for a frame drawn after every notice told so far (the cursor's move to the corner is
    // reported after them) that shows their backing, and measures what of them lies on the
    // panel in it; false when no such frame came.
    bool AwaitNoticesShown(SOverlap* overlap) {
        if (!MoveGameCursor(m_xdotool, *m_game, 0, 0))
            return false;
        m_trace = m_game->Trace();
        int area = 0;
        if (!WaitFor(SHORT, [&] { return m_screen.Read() && (area = NoticeArea()) > 5000; })) {
            ADD_FAILURE() << "no backing: " << area << " pixels";
            return false;
        }
        *overlap = NoticesOnPanel();
        return true;
    }

    // The sample's config.cfg with the window's size changed, in the run folder.
    void WriteScreenSize(int width, int height) {
        std::string config = ReadFile(SAMPLE + "/config.cfg");
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"screenWidth = 1024", "screenWidth = " + std::to_string(width)},
              {"screenHeight = 768", "screenHeight = " + std::to_string(height)}}) {
            ASSERT_NE(config.find(from), std::string::npos) << config;
            config.replace(config.find(from), from.size(), to);
        }
        m_temp.Write("run/config.cfg", config);
    }

    // The keys' backing (sample/make_textures.py, four fifths opaque) over whatever lies behind:
    // a dark blue no part of the fly-over's picture has.
    static bool IsKeysBacking(std::uint32_t pixel) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        return r <= 0x40 && g <= 0x48 && b <= 0x58 && b > r;
    }

    // The keys the menu lists, on their backing and clear of the menu's panel: the backing's
    // pixels outside the panel, their bounding box, and the text's ink inside it.
    struct SKeys {
        int backing = 0;
        xvfbtest::SGeometry box;
        int ink = 0;
        bool isOnPanel = false;
    };
    SKeys KeysShown() const {
        SKeys keys;
        const xvfbtest::SGeometry panel = m_screen.FindColour(MENU.colour);
        const auto isOnPanel = [&](int x, int y) {
            return x >= panel.left - m_window.left && x < panel.left - m_window.left + panel.width &&
                   y >= panel.top - m_window.top && y < panel.top - m_window.top + panel.height;
        };
        int left = m_window.width, top = m_window.height, right = -1, bottom = -1;
        for (int y = 0; y < m_window.height; ++y) {
            for (int x = 0; x < m_window.width; ++x) {
                if (isOnPanel(x, y) || !IsKeysBacking(m_screen.Pixel(m_window.left + x, m_window.top + y)))
                    continue;
                ++keys.backing;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0)
            return keys;
        keys.box = {left, top, right - left + 1, bottom - top + 1};
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                keys.ink += IsNear(m_screen.Pixel(m_window.left + x, m_window.top + y), 0xFFFFFF, 40);
                keys.isOnPanel = keys.isOnPanel || isOnPanel(x, y);
            }
        }
        return keys;
    }

    // How often the trace holds the text.
    int Count(const std::string& text) {
        m_trace = m_game->Trace();
        int count = 0;
        for (std::size_t at = m_trace.find(text); at != std::string::npos; at = m_trace.find(text, at + 1))
            ++count;
        return count;
    }

    // The last line of the trace that begins with the prefix, without its line break.
    std::string Line(const std::string& prefix) {
        m_trace = m_game->Trace();
        const std::string lines = "\n" + m_trace;
        const std::size_t at = lines.rfind("\n" + prefix);
        if (at == std::string::npos)
            return "";
        return lines.substr(at + 1, lines.find('\n', at + 1) - at - 1);
    }

    std::string Save(int slot) const { return ReadFile(m_run + "/Data/Saves/save" + std::to_string(slot) + ".sav"); }

    CTempDir m_temp{"quellrun-career"};
    const std::string m_run = m_temp.Host("run");
    const std::string m_tag = "QR_CAREER_TEST=" + std::to_string(getpid()) + "-" +
                              std::to_string(Clock::now().time_since_epoch().count());
    xvfbtest::CXvfb m_server;
    std::string m_xdotool;
    CFrameBuffer m_screen{m_temp.Host("fb/Xvfb_screen0")};
    std::unique_ptr<CGame> m_game;
    xvfbtest::SGeometry m_window;
    std::string m_trace;
    std::size_t m_mark = 0;
};

}  // namespace

// Two careers in slots 1 and 2 before the start. A new career, its name typed with blanks
// around it, runs its race to the end of the clock and is saved into the free third slot; both
// other careers keep every byte. A further new career, with every slot taken, asks which slot
// to replace and replaces only that one. The first career loaded goes on at its race 2. The
// nitro key bound anew in the options is found at the next start.
TEST_F(CareerXvfb, NewCareersKeepTheSavedOnesAndALoadedCareerGoesOnAtItsRace) {
    const std::string anna = SaveFile("ANNA", 2, 5), bert = SaveFile("BERT", 1, 6);
    m_temp.Write("run/Data/Saves/save0.sav", anna);
    m_temp.Write("run/Data/Saves/save1.sav", bert);
    const double clickToMenu = Start("first");
    ASSERT_GE(clickToMenu, 0.0) << "no menu\n" << m_game->Report();

    // The menu over the fly-over: the sky above the panel (once the fly-over draws), the road
    // moving below it.
    std::uint32_t sky = 0;
    EXPECT_TRUE(WaitFor(SHORT, [&] {
        sky = m_screen.Read() ? m_screen.Pixel(m_window.left + 512, m_window.top + 40) : 0;
        return (sky & 0xFF) > 150 && (sky & 0xFF) > ((sky >> 16) & 0xFF);
    })) << std::hex << sky;
    const CFrameBuffer before = m_screen;
    int changed = 0;
    EXPECT_TRUE(WaitFor(SHORT, [&] {
        if (!m_screen.Read())
            return false;
        changed = 0;
        for (int x = 0; x < 1024; ++x)
            changed += !IsNear(before.Pixel(m_window.left + x, m_window.top + 740), m_screen.Pixel(m_window.left + x, m_window.top + 740), 8);
        return changed > 20;
    })) << "the fly-over stands still: " << changed;
    EXPECT_TRUE(TraceHolds("main: fly-over level2\nmain: screen menu\n")) << m_trace;

    // A name with blanks around it, a letter at a time, and Enter: a career as TEST.
    std::string box;
    ASSERT_TRUE(Type({"space", "t", "e", "s", "t", "space"}, &box)) << m_trace;
    ASSERT_TRUE(Hold("Return", "main: start race level1\n")) << m_trace << m_game->Report();
    EXPECT_TRUE(TraceHolds("main: new career TEST car jeep\n")) << m_trace;
    // Space during the race is nitro, and nothing for the menu's name box.
    ASSERT_TRUE(Awaits("main: count go\n")) << m_trace;
    ASSERT_TRUE(Hold("space", "jeep: got key_action nitro,1")) << m_trace;
    ASSERT_TRUE(m_screen.Read());
    EXPECT_EQ(m_screen.FindColour(MENU.colour).width, 0);

    // The race runs to the end of its clock (nobody drives), then the results: the place by the
    // standing, no medal, and the time of the lap driven.
    ASSERT_TRUE(Awaits("main: results place ", RACE)) << m_trace << m_game->Report();
    EXPECT_NE(m_trace.find("main: time limit 20\n"), std::string::npos) << m_trace;
    const std::vector<std::string> results = WordsAfter(Line("main: results place "), "main: results place ");
    EXPECT_TRUE(results.size() == 6 && IsOneOf(results[0], {"1st", "2nd", "3rd"}) && results[1] == "medal" &&
                results[2] == "none" && results[3] == "lap" && results[5] == "unfinished" &&
                IsOneOf(results[4].substr(0, 5), {"0:19.", "0:20.", "0:21."}))
        << Line("main: results place ");
    ASSERT_TRUE(PanelShows(RESULTS)) << m_game->Report();
    // Nothing reached the name box after the race began.
    EXPECT_EQ(m_trace.find("menu: name", m_trace.find("main: start race level1")), std::string::npos) << m_trace;

    // Saved into the first free slot, the third; the other two as they were.
    ASSERT_TRUE(Click(RESULTS_SAVE)) << m_trace;
    ASSERT_TRUE(Awaits("main: saved TEST in slot 3 in ")) << m_trace;
    EXPECT_EQ(Save(0), anna);
    EXPECT_EQ(Save(1), bert);
    EXPECT_EQ(Save(2).substr(0, 8), std::string("\x04\x00\x00\x00TEST", 8));

    // Another new career, "New career" with the name box empty (PLAYER; Enter would go on with
    // TEST): its race, its results, Save. Every slot holds a career, so the saves screen asks;
    // Back saves nothing, slot 2 replaces BERT only.
    ASSERT_TRUE(Click(RESULTS_MENU)) << m_trace;
    ASSERT_TRUE(PanelShows(MENU));
    ASSERT_TRUE(Click(MENU_NEW)) << m_trace;
    ASSERT_TRUE(Awaits("main: start race level1\n")) << m_trace;
    EXPECT_TRUE(TraceHolds("main: new career PLAYER car jeep\n")) << m_trace;
    ASSERT_TRUE(Awaits("main: results place ", RACE)) << m_trace;
    ASSERT_TRUE(PanelShows(RESULTS));
    const std::string test = Save(2);
    ASSERT_TRUE(Click(RESULTS_SAVE)) << m_trace;
    ASSERT_TRUE(Awaits("main: every slot holds a career: choose\n")) << m_trace;
    ASSERT_TRUE(PanelShows(SAVES));
    ASSERT_TRUE(Click(SAVES_BACK)) << m_trace;
    ASSERT_TRUE(PanelShows(RESULTS));
    EXPECT_EQ(Save(1), bert);
    ASSERT_TRUE(Click(RESULTS_SAVE)) << m_trace;
    ASSERT_TRUE(PanelShows(SAVES));
    ASSERT_TRUE(Click(SLOT2)) << m_trace;
    ASSERT_TRUE(Awaits("main: saved PLAYER in slot 2 in ")) << m_trace;
    EXPECT_EQ(Save(0), anna);
    EXPECT_EQ(Save(1).substr(0, 10), std::string("\x06\x00\x00\x00PLAYER", 10));
    EXPECT_EQ(Save(2), test);
    ASSERT_TRUE(PanelShows(RESULTS));

    // The saves screen lists each career with its race and the time it was saved; ANNA,
    // loaded, goes on at its race 2 (the time run) with Enter.
    ASSERT_TRUE(Click(RESULTS_MENU)) << m_trace;
    ASSERT_TRUE(PanelShows(MENU));
    ASSERT_TRUE(Click(MENU_LOAD)) << m_trace;
    ASSERT_TRUE(PanelShows(SAVES));
    EXPECT_EQ(DigitsMasked(Line("main: saves ANNA"), "main: saves ANNA (race 2 of 2, saved 17/11/2026 09:05)|"
                                                     "PLAYER (race 1 of 2, saved "),
              "main: saves ANNA (race 2 of 2, saved 17/11/2026 09:05)|PLAYER (race 1 of 2, saved ##/##/#### ##:##)|"
              "TEST (race # of #, saved ##/##/#### ##:##)");
    ASSERT_TRUE(Click(SLOT1)) << m_trace;
    ASSERT_TRUE(Awaits("main: loaded slot 1 profile ANNA race 2 in ")) << m_trace;
    ASSERT_TRUE(PanelShows(MENU));
    ASSERT_TRUE(Hold("Return", "main: start race level2 time run\n")) << m_trace;
    EXPECT_TRUE(TraceHolds("main: continue career ANNA at race 2\n")) << m_trace;
    ASSERT_TRUE(Awaits("main: count go\n")) << m_trace;
    ASSERT_TRUE(Hold("Escape", "main: end race level2 left\n")) << m_trace;
    ASSERT_TRUE(PanelShows(MENU));

    // The nitro key bound to N in the options, written to Actions.cfg at once.
    ASSERT_TRUE(Click(MENU_OPTIONS)) << m_trace;
    ASSERT_TRUE(PanelShows(OPTIONS));
    ASSERT_TRUE(Click(REBIND)) << m_trace;
    // The binding takes the key's release, which the game sees only after a read that saw the
    // key down, and nothing reports the press of a key without a binding: the cursor moves a
    // pixel (along the button) with it, and the frame that reports the move has read the key
    // down too, so the key is let go once the move is reported.
    Mark();
    ASSERT_TRUE(HoldInputUntil(
        m_xdotool, *m_game, "keydown n mousemove_relative 1 0", "keyup n",
        [](const std::string& since) { return since.find("got mouse_move ") != std::string::npos; },
        "options: bound nitro N\n"))
        << m_game->Trace();
    m_trace = m_game->Trace();
    std::string bindings = ReadFile(SAMPLE + "/Actions.cfg");
    const std::string nitro = "nitro;Nitro;Space;false\r\n";
    ASSERT_NE(bindings.find(nitro), std::string::npos);
    bindings.replace(bindings.find(nitro), nitro.size(), "nitro;Nitro;N;false\r\n");
    EXPECT_EQ(ReadFile(m_run + "/Actions.cfg"), bindings);
    ASSERT_TRUE(Click(OPTIONS_BACK)) << m_trace;
    ASSERT_TRUE(PanelShows(MENU));

    // Exit from the menu: the game ends with 0 and leaves the settings as they were.
    ASSERT_TRUE(Click(MENU_EXIT)) << m_trace;
    EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();
    EXPECT_EQ(ReadFile(m_run + "/config.cfg"), ReadFile(SAMPLE + "/config.cfg"));
    // Nothing was missing: no warning about a file, sound, weapon, string or screen.
    const std::string log = m_game->Log();
    EXPECT_EQ(log.find("\n["), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(m_trace.find(": missing "), std::string::npos) << m_trace;
    const std::string firstTrace = m_game->Trace();

    // The next start reads the new binding back; Escape leaves the menu and the game.
    ASSERT_GE(Start("second"), 0.0) << "no menu\n" << m_game->Report();
    EXPECT_EQ(Line("main: keys "), "main: keys Up,Down,Left,Right,LCtrl,LAlt,M,E,Q,N,C,R");
    EXPECT_TRUE(Hold("Escape", "main: quit\n")) << m_trace;
    EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();
    EXPECT_EQ(ReadFile(m_run + "/config.cfg"), ReadFile(SAMPLE + "/config.cfg"));

    // The figures.
    std::printf("launcher click to the menu over the fly-over: %.2f s\n", clickToMenu);
    ::testing::Test::RecordProperty("click_to_menu_ms", static_cast<int>(clickToMenu * 1000));
    const std::vector<std::string> menu = WordsAfter(firstTrace, "main: menu frames ");
    if (menu.size() >= 3 && menu[1] == "median")
        std::printf("menu over the fly-over: median frame %s ms over %s frames\n", menu[2].c_str(), menu[0].c_str());
    const std::vector<std::string> saved = WordsAfter(firstTrace, "main: saved TEST in slot 3 in ");
    if (!saved.empty())
        std::printf("SaveGame: %s ms\n", saved[0].c_str());
    const std::vector<std::string> loaded = WordsAfter(firstTrace, "main: loaded slot 1 profile ANNA race 2 in ");
    if (!loaded.empty())
        std::printf("LoadGame: %s ms\n", loaded[0].c_str());
}

// Without Actions.cfg the game says so on the menu and drives with the sample's own keys: the
// countdown's digits on the screen, every car held until "GO!", the car answering Up, the clock
// readable over the sky; at the exit the keys it used are written. A garbled Actions.cfg is
// said too, and kept as it was.
TEST_F(CareerXvfb, BadKeyBindingsAreToldAndTheSampleKeysDriveTheRace) {
    std::filesystem::remove(m_run + "/Actions.cfg");
    ASSERT_GE(Start("missing"), 0.0) << "no menu\n" << m_game->Report();
    EXPECT_TRUE(TraceHolds("main: notice Actions.cfg is missing: the sample's own keys are used")) << m_trace;
    EXPECT_NE(m_game->Log().find("[Input] Actions.cfg is missing or cannot be read"), std::string::npos) << m_game->Log();
    // The notice's backing, a dark red, at the top of the screen.
    std::uint32_t notice = 0;
    EXPECT_TRUE(WaitFor(SHORT, [&] {
        notice = m_screen.Read() ? m_screen.Pixel(m_window.left + 300, m_window.top + 44) : 0;
        return ((notice >> 16) & 0xFF) > 100 && (notice & 0xFF) < 60;
    })) << std::hex << notice;

    ASSERT_TRUE(Hold("Return", "main: start race level1\n")) << m_trace;
    // Each step of the countdown shows in the middle of the screen, white in a black rim: the
    // pixels where its frame differs from the picture once the countdown has gone.
    std::vector<CFrameBuffer> steps;
    for (const char* step : {"3", "2", "1"}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(Awaits(std::string("main: count ") + step + "\n")) << m_trace;
        SInk ink;
        EXPECT_TRUE(WaitFor(SHORT, [&] {
            ink = m_screen.Read() ? Ink(COUNTDOWN) : SInk();
            return ink.white >= 80 && ink.black >= 80;
        })) << ink.white << " white, " << ink.black << " black";
        steps.push_back(m_screen);
    }
    ASSERT_TRUE(Awaits("main: count go\n")) << m_trace;
    ASSERT_TRUE(Awaits("main: count cleared\n")) << m_trace;
    ASSERT_TRUE(m_screen.Read());
    for (const CFrameBuffer& frame : steps) {
        SInk digit;
        for (int y = COUNTDOWN.top; y < COUNTDOWN.top + COUNTDOWN.height; ++y) {
            for (int x = COUNTDOWN.left; x < COUNTDOWN.left + COUNTDOWN.width; ++x) {
                const std::uint32_t shown = frame.Pixel(m_window.left + x, m_window.top + y);
                if (IsNear(shown, m_screen.Pixel(m_window.left + x, m_window.top + y), 30))
                    continue;
                digit.white += IsNear(shown, 0xFFFFFF, 6);
                digit.black += IsNear(shown, 0x000000, 40);
            }
        }
        EXPECT_GE(digit.white, 40);
        EXPECT_GE(digit.black, 40);
    }
    // Every car stood until "GO!": the first computer car's place, traced once a second, is the
    // same all through the countdown.
    EXPECT_EQ(m_trace.find("jeep: unlocked"), std::string::npos) << m_trace;
    const std::size_t countdown = m_trace.find("main: count 3\n"), go = m_trace.find("main: count go\n");
    std::vector<std::string> places;
    for (std::size_t at = m_trace.find("game_interface: enemy0 ", countdown); at < go;
         at = m_trace.find("game_interface: enemy0 ", at + 1))
        places.push_back(m_trace.substr(at, m_trace.find('\n', at) - at));
    ASSERT_GE(places.size(), 2u) << m_trace;
    for (const std::string& place : places)
        EXPECT_EQ(place, places.front());

    // Up drives with the sample's keys.
    ASSERT_TRUE(Hold("Up", "jeep: set_car_params 1,")) << m_trace;
    // The clock over the sky: its ink differs from the sky behind it by a clear margin, white
    // and black alike.
    ASSERT_TRUE(m_screen.Read());
    const std::uint32_t skyBehind = m_screen.Pixel(m_window.left + CLOCK.left + CLOCK.width / 2, m_window.top + CLOCK.top + CLOCK.height + 20);
    const SInk clock = Ink(CLOCK);
    EXPECT_GE(clock.white, 100);
    EXPECT_GE(clock.black, 100);
    const auto distance = [](std::uint32_t a, std::uint32_t b) {
        int sum = 0;
        for (int shift : {0, 8, 16})
            sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        return sum;
    };
    EXPECT_GT(distance(0xFFFFFF, skyBehind), 60) << std::hex << skyBehind;
    EXPECT_GT(distance(0x000000, skyBehind), 300) << std::hex << skyBehind;
    EXPECT_GT((skyBehind & 0xFF), 150u) << std::hex << skyBehind;   // blue: the sky

    // Escape leaves the race; let go, as the game has seen, before it is pressed again to leave
    // the menu and the game.
    ASSERT_TRUE(Hold("Escape", "main: end race level1 left\n", "main: got standart_action escape,0\n")) << m_trace;
    ASSERT_TRUE(PanelShows(MENU));
    // The career started is not saved: the game asks, and is left without saving.
    EXPECT_TRUE(LeaveUnsaved()) << m_trace;
    EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();
    EXPECT_EQ(ReadFile(m_run + "/Actions.cfg"), ReadFile(SAMPLE + "/Actions.cfg"));

    // A garbled file: told, the game usable (Escape leaves), the file kept byte for byte.
    const std::string garbled = "accelerate,Accelerate,Up\nnot a key line\n";
    m_temp.Write("run/Actions.cfg", garbled);
    ASSERT_GE(Start("garbled"), 0.0) << "no menu\n" << m_game->Report();
    EXPECT_TRUE(TraceHolds("main: notice Actions.cfg binds no key")) << m_trace;
    EXPECT_TRUE(Hold("Escape", "main: quit\n")) << m_trace;
    EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();
    EXPECT_EQ(ReadFile(m_run + "/Actions.cfg"), garbled);
}

// A level file that does not load and a save folder that cannot be written (a file stands where
// it goes, which stops root as well): each is told, the level's notice naming the file (once,
// however often the race is tried), the results saying the career was not saved, and the game
// stays usable (the menu answers, Escape leaves).
TEST_F(CareerXvfb, ADamagedLevelAndAnUnwritableSaveFolderAreTold) {
    // The damaged level1.lvl comes in a pack of its own, which is searched before the sample's.
    const std::string qrpack = QUELLRUN_BINARY_DIR "/tools/pack/qrpack";
    m_temp.Write("pack/Data/Levels/level1.lvl", "LVL\x01 cut short by a broken copy");
    ASSERT_EQ(std::system((qrpack + " build " + m_temp.Host("pack/Data") + " " + m_run + "/Data/game2.dat Data").c_str()), 0);
    ASSERT_GE(Start("damaged"), 0.0) << "no menu\n" << m_game->Report();
    ASSERT_TRUE(Hold("Return", "main: start race level1\n")) << m_trace;
    EXPECT_TRUE(Awaits("main: notice Data/Levels/level1.lvl is missing or damaged: Race 1")) << m_trace;
    ASSERT_TRUE(PanelShows(MENU)) << m_game->Report();
    std::uint32_t notice = 0;
    EXPECT_TRUE(WaitFor(SHORT, [&] {
        notice = m_screen.Read() ? m_screen.Pixel(m_window.left + 300, m_window.top + 44) : 0;
        return ((notice >> 16) & 0xFF) > 100 && (notice & 0xFF) < 60;
    })) << std::hex << notice;
    // Right of the notice's text, where only its backing shows.
    constexpr int BACKING_X = 800;
    const int once = NoticeRows(BACKING_X);
    EXPECT_GT(once, 20);
    // Enter twice more (the career goes on at its race): the race is tried each time, and the
    // menu still says it once.
    for (int retry = 1; retry <= 2; ++retry) {
        SCOPED_TRACE(retry);
        ASSERT_TRUE(Awaits("main: got standart_action enter,0\n")) << m_trace;
        ASSERT_TRUE(Hold("Return", "main: start race level1\n")) << m_trace;
        ASSERT_TRUE(Awaits("main: level level1 did not load\n")) << m_trace;
    }
    ASSERT_TRUE(Awaits("main: got standart_action enter,0\n")) << m_trace;
    EXPECT_EQ(Count("main: level level1 did not load\n"), 3) << m_trace;
    EXPECT_EQ(Count("main: notice "), 1) << m_trace;
    // A frame drawn after the last try (the cursor's move to the corner is reported after it)
    // shows the backing as high as for the notice alone.
    ASSERT_TRUE(MoveGameCursor(m_xdotool, *m_game, 0, 0)) << m_trace;
    int rows = 0;
    EXPECT_TRUE(WaitFor(SHORT, [&] { return m_screen.Read() && (rows = NoticeRows(BACKING_X)) == once; }))
        << rows << " rows of backing, " << once << " for the notice alone";
    ASSERT_TRUE(Click(MENU_OPTIONS)) << m_trace;
    ASSERT_TRUE(PanelShows(OPTIONS));
    ASSERT_TRUE(Hold("Escape", "main: screen menu\n")) << m_trace;
    // Let go, as the game has seen, before Escape is pressed again.
    ASSERT_TRUE(Awaits("main: got standart_action escape,0\n")) << m_trace;
    ASSERT_TRUE(PanelShows(MENU));
    // The career started (its race never ran) is not saved: the game asks first.
    ASSERT_TRUE(LeaveUnsaved()) << m_trace;
    EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();

    std::filesystem::remove(m_run + "/Data/game2.dat");
    m_temp.Write("run/Data/Saves", "a file where the save folder goes");
    setenv("QUELLRUN_RACE_LIMIT", "5", 1);
    ASSERT_GE(Start("unwritable"), 0.0) << "no menu\n" << m_game->Report();
    ASSERT_TRUE(Hold("Return", "main: start race level1\n")) << m_trace;
    ASSERT_TRUE(Awaits("main: results place ", RACE)) << m_trace << m_game->Report();
    ASSERT_TRUE(PanelShows(RESULTS)) << m_game->Report();
    ASSERT_TRUE(Click(RESULTS_SAVE)) << m_trace;
    EXPECT_TRUE(Awaits("main: save failed PLAYER slot 1 folder\n")) << m_trace;
    EXPECT_EQ(m_trace.find("main: saved "), std::string::npos) << m_trace;
    EXPECT_EQ(ReadFile(m_run + "/Data/Saves"), "a file where the save folder goes");
    ASSERT_TRUE(Hold("Escape", "main: screen menu\n")) << m_trace;
    // Let go, as the game has seen, before Escape is pressed again.
    ASSERT_TRUE(Awaits("main: got standart_action escape,0\n")) << m_trace;
    ASSERT_TRUE(PanelShows(MENU));
    // Escape asks first; "Save and leave" cannot write either: the question says why and stays,
    // and "Leave without saving" ends the game.
    ASSERT_TRUE(Hold("Escape", "main: screen exit\n")) << m_trace;
    ASSERT_TRUE(PanelShows(EXIT_PANEL));
    ASSERT_TRUE(Click(EXIT_SAVE)) << m_trace;
    EXPECT_TRUE(Awaits("main: save failed PLAYER slot 1 folder\nmain: ask before leaving: not saved, unsaved\n")) << m_trace;
    ASSERT_TRUE(PanelShows(EXIT_PANEL));
    EXPECT_FALSE(TraceHolds("main: quit\n")) << m_trace;
    ASSERT_TRUE(Click(EXIT_LEAVE)) << m_trace;
    EXPECT_TRUE(Awaits("main: leave without saving\nmain: quit\n")) << m_trace;
    EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();
    EXPECT_EQ(ReadFile(m_run + "/Data/Saves"), "a file where the save folder goes");
}

// A damaged save beside a career: the saves screen lists it as damaged and, clicked, says it
// cannot be loaded and stays. The career loaded next goes on with "Continue" clicked, which lies
// over the saves screen's first slot: the hidden screen, whose last hovered button that slot
// was, takes no part in the click, and the race is not covered by the menu it would bring back.
TEST_F(CareerXvfb, ADamagedSaveIsNotLoadedAndContinueByMouseLeavesTheMenuForTheRace) {
    const std::string anna = SaveFile("ANNA", 1, 5), cut = SaveFile("CUT", 1, 6).substr(0, 40);
    m_temp.Write("run/Data/Saves/save0.sav", anna);
    m_temp.Write("run/Data/Saves/save1.sav", cut);
    ASSERT_GE(Start("damaged-save"), 0.0) << "no menu\n" << m_game->Report();
    ASSERT_TRUE(Click(MENU_LOAD)) << m_trace;
    ASSERT_TRUE(PanelShows(SAVES));
    EXPECT_TRUE(TraceHolds("|(damaged save) (cannot be loaded)|\n")) << m_trace;
    ASSERT_TRUE(Click(SLOT2)) << m_trace;
    ASSERT_TRUE(Awaits("main: load failed slot 2 damaged\n")) << m_trace;
    ASSERT_TRUE(PanelShows(SAVES));

    ASSERT_TRUE(Click(SLOT1)) << m_trace;
    ASSERT_TRUE(Awaits("main: loaded slot 1 profile ANNA race 1 in ")) << m_trace;
    ASSERT_TRUE(PanelShows(MENU));
    ASSERT_TRUE(Click(MENU_CONTINUE)) << m_trace;
    ASSERT_TRUE(Awaits("main: continue career ANNA at race 1\n")) << m_trace;
    ASSERT_TRUE(Awaits("main: count go\n")) << m_trace;
    EXPECT_FALSE(TraceHolds("saves: got button")) << m_trace;
    EXPECT_FALSE(TraceHolds("main: dropped ")) << m_trace;
    EXPECT_FALSE(TraceHolds("main: screen menu\n")) << m_trace;
    ASSERT_TRUE(m_screen.Read());
    EXPECT_EQ(m_screen.FindColour(MENU.colour).width, 0);

    ASSERT_TRUE(Hold("Escape", "main: end race level1 left\n")) << m_trace;
    ASSERT_TRUE(PanelShows(MENU));
    ASSERT_TRUE(Awaits("main: got standart_action escape,0\n")) << m_trace;
    ASSERT_TRUE(Hold("Escape", "main: quit\n")) << m_trace;
    EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();
    EXPECT_EQ(Save(0), anna);
    EXPECT_EQ(Save(1), cut);
}

// A weapon table and a config.cfg of junk: the game starts on the default settings (a window of
// 640 x 480), its menu says both, and at the exit the settings in use replace the junk, as the
// notice says.
TEST_F(CareerXvfb, AWeaponTableAndAConfigOfJunkAreTold) {
    const std::string junk("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\n\x03", 14);
    m_temp.Write("run/Data/weapons.dat", junk);
    m_temp.Write("run/config.cfg", junk);
    ASSERT_GE(Start("junk", 640), 0.0) << "no menu\n" << m_game->Report();
    EXPECT_TRUE(Awaits("main: notice config.cfg could not be read: the default settings are used, and written over it at exit.\n"))
        << m_trace;
    EXPECT_TRUE(Awaits("main: notice Data/weapons.dat gives no weapon (missing or damaged?): no weapon fires in the races.\n"))
        << m_trace;
    const std::string log = m_game->Log();
    EXPECT_NE(log.find("[Settings] config.cfg sets no setting"), std::string::npos) << log;
    EXPECT_NE(log.find("[Weapons] Data\\weapons.dat gives no weapon"), std::string::npos) << log;
    // The notices' backing over the top of the window, beside the menu's panel.
    int rows = 0;
    EXPECT_TRUE(WaitFor(SHORT, [&] { return m_screen.Read() && (rows = NoticeRows(40)) > 40; })) << rows;
    // Neither it nor their text meets the panel, which fills most of the window.
    ASSERT_NO_FATAL_FAILURE(ExpectNoticesOffThePanel());
    ASSERT_TRUE(Hold("Escape", "main: quit\n")) << m_trace;
    EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();
    const std::string config = ReadFile(m_run + "/config.cfg");
    EXPECT_NE(config.find("screenWidth = 640\r\n"), std::string::npos) << config;
}

// Fifos where the game reads config.cfg, Actions.cfg, the menu's texture and a pack: each is
// taken as missing at once and told in one line, the menu comes up on the default settings (a
// window of 640 x 480) and the sample's own keys, and says so; a termination signal ends the
// game, whose settings and bindings take the place of the two fifos.
TEST_F(CareerXvfb, FifosAtTheFilesTheGameReadsAreTakenAsMissingAndASignalEndsIt) {
    const std::vector<std::string> fifos = {"config.cfg", "Actions.cfg", "Data/Textures/career.tga", "Data/game2.dat"};
    for (const std::string& fifo : fifos) {
        std::filesystem::remove(m_run + "/" + fifo);
        ASSERT_EQ(mkfifo((m_run + "/" + fifo).c_str(), 0600), 0) << fifo;
    }
    ASSERT_GE(Start("fifos", 640), 0.0) << "no menu\n" << m_game->Report();
    EXPECT_TRUE(Awaits("main: notice Actions.cfg is missing: the sample's own keys are used")) << m_trace;
    const std::string log = m_game->Log();
    for (const char* line : {"[Settings] \"config.cfg\"", "[File] \"Actions.cfg\"", "[Script] \"Actions.cfg\"",
                             "[Render] \"Data/Textures/career.tga\"", "[Pack] \"Data/game2.dat\""})
        EXPECT_NE(log.find(std::string(line) + " is a fifo, not a file: taken as missing\n"), std::string::npos) << line << "\n" << log;

    ASSERT_TRUE(m_game->Signal(SIGTERM));
    EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();
    EXPECT_NE(ReadFile(m_run + "/config.cfg").find("screenWidth = 640\r\n"), std::string::npos);
    EXPECT_EQ(ReadFile(m_run + "/Actions.cfg"), ReadFile(SAMPLE + "/Actions.cfg"));
    for (const std::string& fifo : {fifos[2], fifos[3]})
        EXPECT_EQ(std::filesystem::symlink_status(m_run + "/" + fifo).type(), std::filesystem::file_type::fifo) << fifo;
}

// Where the band above the menu's panel has no room for the notices they keep off the panel
// too: one notice of two lines in an 800 x 600 window; three, six lines, in a 1024 x 768 one
// (the fly-over's level damaged, Actions.cfg missing, the weapon table of junk); and at
// 640 x 480 a notice whose file's path is wider than the column beside the panel.
TEST_F(CareerXvfb, NoticesKeepOffTheMenuPanelWhereTheBandAboveItIsShort) {
    m_temp.Write("run/Data/weapons.dat", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\n\x03", 14));
    // The damaged level2.lvl comes in a pack of its own, which is searched before the sample's.
    const std::string qrpack = QUELLRUN_BINARY_DIR "/tools/pack/qrpack";
    m_temp.Write("pack/Data/Levels/level2.lvl", "LVL\x01 cut short by a broken copy");
    const std::string damaged = m_temp.Host("game2.dat");
    ASSERT_EQ(std::system((qrpack + " build " + m_temp.Host("pack/Data") + " " + damaged + " Data").c_str()), 0);
    const std::string weapons = "main: notice Data/weapons.dat gives no weapon";
    const std::string keys = "main: notice Actions.cfg is missing";
    const std::string flyOver = "main: notice Data/Levels/level2.lvl is missing or damaged";
    struct SRow {
        const char* name;
        int width, height;
        bool isActionsMissing, isFlyOverDamaged;
        std::vector<std::string> notices;
    };
    const SRow rows[] = {
        {"800x600", 800, 600, false, false, {weapons}},
        {"1024x768", 1024, 768, true, true, {weapons, keys, flyOver}},
        {"640x480", 640, 480, false, true, {weapons, flyOver}},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(WriteScreenSize(row.width, row.height));
        if (row.isActionsMissing)
            std::filesystem::remove(m_run + "/Actions.cfg");
        else
            m_temp.Write("run/Actions.cfg", ReadFile(SAMPLE + "/Actions.cfg"));
        std::filesystem::remove(m_run + "/Data/game2.dat");
        if (row.isFlyOverDamaged)
            std::filesystem::copy_file(damaged, m_run + "/Data/game2.dat");

        ASSERT_GE(Start(row.name, row.width), 0.0) << "no menu\n" << m_game->Report();
        for (const std::string& notice : row.notices)
            EXPECT_TRUE(Awaits(notice)) << m_trace;
        ASSERT_NO_FATAL_FAILURE(ExpectNoticesOffThePanel());
        ASSERT_TRUE(Hold("Escape", "main: quit\n")) << m_trace;
        EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();
    }
}

// At every window size the launcher offers, down to the 640 x 480 a damaged config.cfg gives,
// the menu lists the keys (below its panel where the window has room, else beside it), and the
// race's panel leaves the player's car clear (below 1024 pixels wide it splits into the lower
// corners and the upper left): no text of the panel over the car, no backdrop beside it, where
// the road shows as the race starts, and what stays in the lower left stands low, clear of the
// road of a curve ahead. At 1024 x 768 the display keeps its file's layout. Each start leaves
// with a career not saved, so the menu asks first.
TEST_F(CareerXvfb, TheMenuListsTheKeysAndTheRacePanelLeavesTheCarClearAtEverySize) {
    // Where the chase camera shows the player's car as the race starts, in shares of the window
    // (4:3 at every size here): its body and wheels.
    constexpr double CAR_LEFT = 0.43, CAR_RIGHT = 0.575, CAR_TOP = 0.72, CAR_BOTTOM = 0.93;
    constexpr std::uint32_t AMMO_LIT = 0xFAD228;   // the ammunition bar (sample/make_race_textures.py)
    const struct {
        const char* name;
        int width, height;
        const char* layout;   // the display's, as its script traces it
        int leftBlock;        // the height of the block in the lower left
    } rows[] = {
        {"640x480", 640, 480, "game_interface: layout panel 8,358 152x110, column at 470,360, bars at 8,64\n", 110},
        {"800x600", 800, 600, "game_interface: layout panel 8,478 152x110, column at 630,480, bars at 8,64\n", 110},
        {"1024x768", 1024, 768, "game_interface: layout panel 8,556 352x200\n", 200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(WriteScreenSize(row.width, row.height));
        ASSERT_GE(Start(row.name, row.width), 0.0) << "no menu\n" << m_game->Report();
        SKeys keys;
        EXPECT_TRUE(WaitFor(SHORT, [&] {
            keys = m_screen.Read() ? KeysShown() : SKeys();
            return keys.backing > 10000 && keys.ink > 300;
        })) << keys.backing << " pixels of backing, " << keys.ink << " of ink";
        EXPECT_FALSE(keys.isOnPanel) << keys.box.left << "," << keys.box.top << " " << keys.box.width << "x" << keys.box.height;

        ASSERT_TRUE(Hold("Return", "main: start race level1\n")) << m_trace;
        ASSERT_TRUE(Awaits("main: count go\n")) << m_trace;
        EXPECT_TRUE(TraceHolds(row.layout)) << m_trace;
        // The first frame of the race with the panel drawn (its ammunition bar lit), while the car
        // stands at the start: the strips of road beside the car show no backdrop (a dark blue
        // over the road), and the car no white ink.
        ASSERT_TRUE(WaitFor(SHORT, [&] { return m_screen.Read() && m_screen.FindColour(AMMO_LIT).width > 0; }));
        const int width = row.width, height = row.height;
        const int left = static_cast<int>(CAR_LEFT * width), right = static_cast<int>(CAR_RIGHT * width);
        int backdrop = 0, ink = 0;
        for (int y = static_cast<int>(0.78 * height); y < static_cast<int>(0.90 * height); ++y) {
            for (int x : {left - 10, left - 9, left - 8, left - 7, left - 6, left - 5, left - 4, left - 3, right + 3,
                          right + 4, right + 5, right + 6, right + 7, right + 8, right + 9, right + 10}) {
                const std::uint32_t pixel = m_screen.Pixel(m_window.left + x, m_window.top + y);
                const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
                backdrop += std::max({r, g, b}) <= 0x40 && b >= r + 4;
            }
        }
        for (int y = static_cast<int>(CAR_TOP * height); y < static_cast<int>(CAR_BOTTOM * height); ++y)
            for (int x = left; x < right; ++x)
                ink += IsNear(m_screen.Pixel(m_window.left + x, m_window.top + y), 0xFFFFFF, 4);
        EXPECT_EQ(backdrop, 0) << "pixels of backdrop beside the car";
        EXPECT_EQ(ink, 0) << "pixels of ink on the car";
        // The block in the lower left stands no higher than the row allows: its rows counted up
        // the backdrop's left edge (the backdrop there over what shows just left of it), and the
        // road's pixels under any backdrop of the display, for the record.
        int leftBlock = 0, roadUnder = 0;
        for (int y = height / 2; y < height; ++y)
            leftBlock += IsBackdropOver(Pixel(PANEL_EDGE, y), Pixel(PANEL_EDGE - 2, y));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t pixel = Pixel(x, y);
                const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
                // The grey asphalt a third through the dark blue backdrop.
                roadUnder += r >= 25 && r <= 60 && g - r >= -3 && g - r <= 5 && b - r >= 5 && b - r <= 13;
            }
        }
        std::printf("%s: the lower left block %d pixels tall, %d pixels of road under the display's backdrops\n",
                    row.name, leftBlock, roadUnder);
        EXPECT_LE(leftBlock, row.leftBlock);
        EXPECT_GE(leftBlock, row.leftBlock - 8);

        ASSERT_TRUE(Hold("Escape", "main: end race level1 left\n", "main: got standart_action escape,0\n")) << m_trace;
        ASSERT_TRUE(PanelShows(MENU));
        ASSERT_TRUE(LeaveUnsaved(row.width, row.height)) << m_trace;
        EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();
    }
}
