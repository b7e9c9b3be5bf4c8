// Race 1 driven to the finish through the whole program, as a new player drives it: accelerate
// held from "GO!" on, Left or Right held while the road ahead bends away from where the car
// points (see ProgramTestSupport.h for how keys are held). The player steers by the picture; the
// test steers by what stands for it, the car's place and heading that the jeep's script traces
// five times a second, against the track's centre line from the built level's source. The race
// runs on its own clock (QUELLRUN_RACE_LIMIT is not set).
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "App/ProgramTestSupport.h"

namespace {

using namespace programtest;

constexpr auto SHORT = std::chrono::seconds(60);
// The race's clock runs 2:00 from "GO!"; the results follow its end, on a loaded machine with
// some delay.
constexpr auto RACE = std::chrono::seconds(300);

// The results' panel (sample/make_textures.py) and its place in the 1024 x 768 window.
constexpr std::uint32_t RESULTS_COLOUR = 0xA03050;
constexpr xvfbtest::SGeometry RESULTS_PANEL = {312, 164, 400, 440};
// Half the asphalt's width (sample/make_track.py).
constexpr double ROAD = 9.0;

struct SPoint {
    double x, y;
};

// The points of a spline of the level's source (sample/make_track.py writes "spline <name> 0"
// and then "point x y z" lines).
std::vector<SPoint> ReadSpline(const std::string& source, const std::string& name) {
    std::vector<SPoint> points;
    std::istringstream lines(source);
    bool isInside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("spline ", 0) == 0) {
            isInside = line.rfind("spline " + name + " ", 0) == 0;
            continue;
        }
        SPoint point{};
        if (isInside && std::sscanf(line.c_str(), "point %lf %lf", &point.x, &point.y) == 2)
            points.push_back(point);
    }
    return points;
}

// Where the car is and where it points, from the last "jeep: at x,y dx,dy" line at or after
// `from`; false when there is none.
bool LastPlace(const std::string& trace, std::size_t from, SPoint* place, SPoint* heading, std::size_t* at) {
    const std::size_t found = trace.rfind("jeep: at ");
    if (found == std::string::npos || found < from || trace.find('\n', found) == std::string::npos)
        return false;
    *at = found;
    return std::sscanf(trace.c_str() + found, "jeep: at %lf,%lf %lf,%lf", &place->x, &place->y, &heading->x,
                       &heading->y) == 4;
}

// The keys of a new player at the bends: Left or Right held while the centre line a little way
// ahead lies off where the car will point a moment later, let go once it will point at it. The
// moment ahead stands for what a player sees coming: a key goes down and the wheels turn a few
// frames after the car has begun to point away, and a player who waited for the angle itself
// would weave from verge to verge.
class CNewPlayer {
public:
    // Points of the centre line ahead the player looks at (6 units each), the angles to that
    // point (radians) at which a steering key is pressed and let go, and how many of the car's
    // reports ahead the angle is foreseen from its last change.
    static constexpr int AHEAD = 8;
    static constexpr double PRESS = 0.12;
    static constexpr double LET_GO = 0.04;
    static constexpr double LEAD = 1.5;

    explicit CNewPlayer(std::vector<SPoint> centre) : m_centre(std::move(centre)) {}

    // -1 Right, 0 none, 1 Left: the key to hold for the car's place and heading, reported in turn.
    int Wanted(const SPoint& place, const SPoint& heading) {
        std::size_t nearest = 0;
        double best = 1e30;
        for (std::size_t i = 0; i < m_centre.size(); ++i) {
            const double distance = std::pow(m_centre[i].x - place.x, 2) + std::pow(m_centre[i].y - place.y, 2);
            if (distance < best) {
                best = distance;
                nearest = i;
            }
        }
        ++m_looks;
        m_offRoadLooks += best > ROAD * ROAD ? 1 : 0;
        const SPoint& target = m_centre[(nearest + AHEAD) % m_centre.size()];
        const double toX = target.x - place.x, toY = target.y - place.y;
        // Positive: the road lies anticlockwise of the heading seen from above, which the
        // game's left-handed picture shows on the right, and Right turns the car there.
        const double angle = std::atan2(heading.x * toY - heading.y * toX, heading.x * toX + heading.y * toY);
        const double foreseen = m_hasAngle ? angle + LEAD * (angle - m_lastAngle) : angle;
        m_lastAngle = angle;
        m_hasAngle = true;
        if (foreseen > PRESS)
            return -1;
        if (foreseen < -PRESS)
            return 1;
        return std::fabs(foreseen) < LET_GO ? 0 : m_held;
    }

    int Held() const { return m_held; }
    void SetHeld(int held) { m_held = held; }
    // How the drive went: the places looked at, and the share of them off the asphalt.
    std::string Summary() const {
        return std::to_string(m_looks) + " places, " + std::to_string(100 * m_offRoadLooks / std::max(m_looks, 1)) +
               " % off the road";
    }

private:
    std::vector<SPoint> m_centre;
    int m_held = 0;
    int m_looks = 0;
    int m_offRoadLooks = 0;
    double m_lastAngle = 0;
    bool m_hasAngle = false;
};

class RaceXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfbtest::IsOnPath("Xvfb") || !xvfbtest::IsOnPath("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_NO_FATAL_FAILURE(PrepareRun(m_temp, m_run, m_server, &m_xdotool, SHORT));
        std::filesystem::remove_all(m_run + "/Data/Saves");
        m_temp.MakeFolder("files");
        // The race's own clock: a limit left over in the environment would shorten it.
        unsetenv("QUELLRUN_RACE_LIMIT");
    }

    void TearDown() override {
        m_game.reset();
        std::vector<pid_t> left;
        EXPECT_TRUE(WaitFor(std::chrono::seconds(30), [&] { return (left = TaggedProcesses(m_tag)).empty(); }))
            << left.size() << " processes left";
        for (pid_t pid : left)
            kill(pid, SIGKILL);
    }

    // Whether the trace holds the text after the mark.
    bool Awaits(const std::string& text, std::size_t mark, std::chrono::seconds limit = SHORT) {
        return WaitFor(limit, [&] {
            m_trace = m_game->Trace();
            return m_trace.find(text, std::min(mark, m_trace.size())) != std::string::npos;
        });
    }

    CTempDir m_temp{"quellrun-race"};
    const std::string m_run = m_temp.Host("run");
    const std::string m_tag = "QR_RACE_TEST=" + std::to_string(getpid()) + "-" +
                              std::to_string(Clock::now().time_since_epoch().count());
    xvfbtest::CXvfb m_server;
    std::string m_xdotool;
    CFrameBuffer m_screen{m_temp.Host("fb/Xvfb_screen0")};
    std::unique_ptr<CGame> m_game;
    std::string m_trace;
};

}  // namespace

// A new player's race 1: accelerate held, a steering key at the bends. The car finishes its lap
// before the clock runs out, and the results show that lap's time.
TEST_F(RaceXvfb, ANewPlayerFinishesRaceOneInsideTheClock) {
    const std::vector<SPoint> centre =
        ReadSpline(ReadFile(QUELLRUN_BINARY_DIR "/sample/sources/level1.txt"), "c_path");
    ASSERT_GE(centre.size(), 100u);
    CNewPlayer player(centre);

    m_game = std::make_unique<CGame>(m_server.Display(), m_run, m_temp.Host("bin"), m_temp.Host("files"), m_tag);
    ASSERT_TRUE(m_game->IsStarted());
    xvfbtest::SGeometry window;
    ASSERT_GE(StartWindowed(m_xdotool, m_screen, MENU_PANEL, &window), 0.0) << "no menu\n" << m_game->Report();

    ASSERT_TRUE(HoldKey(m_xdotool, *m_game, "Return", "main: start race level1\n")) << m_game->Report();
    ASSERT_TRUE(Awaits("main: count go\n", 0, std::chrono::seconds(REPORT_LIMIT))) << m_trace << m_game->Report();
    const std::size_t go = m_trace.find("main: count go\n");

    // Accelerate stays down all race, once the car has taken it.
    xvfbtest::Output(m_xdotool + "keydown Up");
    ASSERT_TRUE(Awaits("jeep: set_car_params 1,", go, std::chrono::seconds(REPORT_LIMIT))) << m_trace;

    // The race is over for the player at the finish ("game_over") or when the clock ran out.
    const auto isOver = [&](std::size_t from) {
        return m_trace.find("jeep: got game_over", from) != std::string::npos ||
               m_trace.find("main: results place ", from) != std::string::npos;
    };
    const char* const KEYS[] = {"Right", "", "Left"};
    std::size_t seen = go;
    int changes = 0;
    bool isAcknowledged = true;
    const bool hasEnded = WaitFor(RACE, [&] {
        m_trace = m_game->Trace();
        if (isOver(go))
            return true;
        SPoint place{}, heading{};
        std::size_t at = 0;
        if (!LastPlace(m_trace, seen, &place, &heading, &at))
            return false;
        seen = at + 1;
        const int wanted = player.Wanted(place, heading);
        if (wanted == player.Held())
            return false;
        // A change of keys is held until the car reports the new steering (or the race is over
        // for it): the key let go is then seen up before it goes down again.
        const std::size_t mark = m_trace.size();
        if (player.Held() != 0)
            xvfbtest::Output(m_xdotool + "keyup " + KEYS[player.Held() + 1]);
        if (wanted != 0)
            xvfbtest::Output(m_xdotool + "keydown " + KEYS[wanted + 1]);
        player.SetHeld(wanted);
        ++changes;
        const std::string steering = "jeep: set_car_params 1," + std::to_string(wanted) + "\n";
        isAcknowledged = WaitFor(REPORT_LIMIT, [&] {
            m_trace = m_game->Trace();
            return m_trace.find(steering, mark) != std::string::npos || isOver(mark);
        });
        return !isAcknowledged;
    });
    if (player.Held() != 0)
        xvfbtest::Output(m_xdotool + "keyup " + KEYS[player.Held() + 1]);
    xvfbtest::Output(m_xdotool + "keyup Up");
    ASSERT_TRUE(isAcknowledged) << "a steering key was not taken\n"
                                << m_trace.substr(m_trace.size() - std::min<std::size_t>(m_trace.size(), 4000));
    ASSERT_TRUE(hasEnded) << player.Summary() << "\n" << m_game->Report();

    // Finished, not stopped by the clock; the results show the lap driven.
    ASSERT_TRUE(Awaits("main: results place ", go, RACE)) << m_game->Report();
    const std::size_t results = m_trace.find("main: results place ", go);
    const std::string line = m_trace.substr(results, m_trace.find('\n', results) - results);
    EXPECT_EQ(m_trace.find("main: time limit", go), std::string::npos) << line << "; " << player.Summary();
    EXPECT_NE(m_trace.find("main: race decided finish!\n", go), std::string::npos) << line;
    std::istringstream words(line.substr(std::string("main: results place ").size()));
    std::string place, medalWord, medal, lapWord, lap, state;
    words >> place >> medalWord >> medal >> lapWord >> lap >> state;
    EXPECT_TRUE(place == "1st" || place == "2nd" || place == "3rd") << line;
    EXPECT_EQ(lapWord, "lap") << line;
    EXPECT_EQ(state, "finished") << line;
    EXPECT_NE(lap, "0:00.00") << line;
    // A lap inside the race's two minutes: 1:59.99 at most.
    int minutes = -1, seconds = -1, hundredths = -1;
    ASSERT_EQ(std::sscanf(lap.c_str(), "%d:%d.%d", &minutes, &seconds, &hundredths), 3) << line;
    const double lapSeconds = minutes * 60 + seconds + hundredths / 100.0;
    EXPECT_GT(lapSeconds, 20.0) << line;
    EXPECT_LT(lapSeconds, 120.0) << line;
    // The results' panel in the middle of the window: most of its pixels show its colour (the
    // scene behind it may hold that colour too, so its bounds are not looked for).
    int panelPixels = 0;
    ASSERT_TRUE(WaitFor(SHORT, [&] {
        if (!m_screen.Read())
            return false;
        panelPixels = 0;
        for (int y = RESULTS_PANEL.top; y < RESULTS_PANEL.top + RESULTS_PANEL.height; y += 2)
            for (int x = RESULTS_PANEL.left; x < RESULTS_PANEL.left + RESULTS_PANEL.width; x += 2)
                panelPixels += IsNear(m_screen.Pixel(window.left + x, window.top + y), RESULTS_COLOUR, 2);
        return panelPixels > RESULTS_PANEL.width * RESULTS_PANEL.height / 4 * 6 / 10;
    })) << "no results screen: " << panelPixels;

    ASSERT_TRUE(HoldKey(m_xdotool, *m_game, "Escape", "main: screen menu\n")) << m_game->Report();
    ASSERT_TRUE(Awaits("main: got standart_action escape,0\n", results)) << m_trace;
    // The career raced is not saved: the game asks, and is left without saving.
    ASSERT_TRUE(EscapeAndLeaveUnsaved(m_xdotool, *m_game)) << m_game->Report();
    EXPECT_EQ(m_game->Wait(SHORT), 0) << m_game->Report();

    std::printf("race 1: %s, %d steering changes, %s\n", line.c_str(), changes, player.Summary().c_str());
}
