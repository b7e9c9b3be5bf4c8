// The sample game's race run in this process through the application's seams: the real renderer
// on SDL's offscreen driver, the real input task fed with key events pushed into SDL's queue, the
// sample's data folder and scripts. A task of the test plays the player: Enter on the menu (a
// career's first race), the start cinema waited out, accelerate and fire held, Escape twice (the
// race, then the menu). It watches the level as it goes and the scripts' trace file tells what
// they received. A run with the setting `rolling` shows the demo mode's camera cuts; another
// closes the window in the middle of the race; another loads a career at its last race, the time
// run, and drives it to the finish.
#include "App/PApplication.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "App/LauncherDialog.h"
#include "AppTestSupport.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PTaskKernel.h"
#include "Interface/PInterface.h"
#include "Level/Race/PLevel.h"
#include "Level/Race/PSaveGames.h"
#include "Platform/Dialog/DialogRecorder.h"
#include "Platform/System/PathResolver.h"
#include "Platform/Window/SysWindow.h"
#include "Render/RenderTestSupport.h"
#include "Sample/NewPlayer.h"
#include "Support/CareerTrace.h"
#include "Support/TempDir.h"
#include "Vehicles/PPlayerCar.h"
#include "Weapons/PWeaponsSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string SAMPLE = QUELLRUN_BINARY_DIR "/game";

// A key's event as the window system gives it, to the game's window (which has the keyboard): the
// window's message queue makes the typed characters (Enter's among them) for that window only.
void PushKey(SDL_Scancode code, bool isDown) {
    SDL_Event event{};
    // The window layer's handle is SDL's window.
    if (g_taskKernel && g_taskKernel->GetMainWindow())
        event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(g_taskKernel->GetMainWindow()));
    event.type = isDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = isDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&event);
}

D3DXVECTOR3 Where(const CPPlayerCar& car) { return car.GetPosition(); }

// The text a screen of the scripts shows under the name (the screen's file's name); "(none)" when
// there is no such screen or text.
std::string ScreenText(const std::string& screen, const std::string& name) {
    for (CPInterface* shown : g_interfaces) {
        if (shown->GetName() != screen)
            continue;
        const SPTextEntry* text = shown->FindText(name);
        return text ? text->text : "(none)";
    }
    return "(none)";
}

// Whether the scripts' screen of that name (its file's name) is on show.
bool IsScreenShown(const std::string& screen) {
    for (CPInterface* shown : g_interfaces)
        if (shown->GetName() == screen && shown->IsScreenActive())
            return true;
    return false;
}

// Moves 1/60 s at every read of its counter, which the frame timer reads once a frame: every frame
// is 1/60 s of the game's time, however long the machine takes over it.
class CFrameStepClock : public CPClockSource {
public:
    bool QueryFrequency(std::int64_t* countsPerSecond) override {
        *countsPerSecond = 60;
        return true;
    }
    std::int64_t QueryCounter() override { return ++m_frames; }
    DWORD QueryMilliseconds() override { return static_cast<DWORD>(m_frames * 1000 / 60); }

private:
    std::int64_t m_frames = 0;
};

// The distance between the first and the last position, on the ground plane.
float Travelled(const std::vector<D3DXVECTOR3>& path) {
    if (path.empty())
        return 0.0f;
    const D3DXVECTOR3 d = path.back() - path.front();
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// The player, one step a frame. Each phase ends on what the game shows or reports (the level,
// the car unlocked, the scripts' trace) or after some seconds of the game's clock, never after a
// count of frames; a key goes down once the screen on show takes keys, is held until the trace
// shows the game took it, and let go until the trace shows the release where the same key is
// pressed again (the game reads the keys once a frame, and a frame may be slow). The whole run
// is bounded by wall time, after which it ends the game and says so.
class CPlayer : public CPTask {
public:
    enum EPhase { MENU, STARTING, CINEMA, ACCELERATE, FIRE, WATCH, DRIVE, RESULTS, LEAVE };

    // RACE plays the race through; DEMO only watches (in the demo mode nobody drives the
    // player's car); CLOSE closes the window two seconds into the throttle; TIME_RUN loads the
    // career of slot 1 and goes on with it (at its time run), driven to the finish as a new
    // player drives, and leaves the results for the menu.
    enum EPlan { RACE, DEMO, CLOSE, TIME_RUN };
    CPlayer(EPlan plan, std::string tracePath) : m_plan(plan), m_tracePath(std::move(tracePath)) {}

    void Update() override {
        // The time run is a lap of level2 in about three times the frames of the others' runs
        // (110 s on two busy cores).
        if (Clock::now() - m_started > std::chrono::seconds(m_plan == TIME_RUN ? 600 : 300)) {
            m_isTimedOut = true;
            g_taskKernel->KillAllTasks();
            return;
        }
        Watch();
        const double now = g_totalTime;
        switch (m_phase) {
        case MENU:
            // Enter on the menu starts the career's first race; with a career loaded (the saves
            // screen's slot 1, as its button sends it), the career goes on at its race.
            if (!m_isMenuShown && !(m_isMenuShown = TraceHolds("main: screen menu\n")))
                break;
            if (m_plan == TIME_RUN && m_loadStep < 2) {
                const char* const STEPS[][2] = {{"menu_load", "main: screen saves\n"},
                                                {"saves_slot1", "main: loaded slot 1 profile "}};
                if (m_isSent && !TraceHolds(STEPS[m_loadStep][1]))
                    break;
                if (m_isSent)
                    ++m_loadStep;
                m_isSent = m_loadStep < 2;
                if (m_isSent) {
                    m_mark = TraceSize();
                    CPScriptManager::GetInstance()->SendCommandByName("main", STEPS[m_loadStep][0], "");
                }
            } else if (Hold(SDL_SCANCODE_RETURN, m_plan == TIME_RUN ? "main: start race level2 time run\n" : "main: start race level1\n",
                            "main: got standart_action enter,0\n")) {
                m_phase = STARTING;
            }
            break;
        case STARTING:
            if (CPLevel::GetInstance() && CPLevel::GetInstance()->GetPlayerCar())
                Next(m_plan == DEMO ? WATCH : CINEMA);
            break;
        case CINEMA:
            if (CPLevel* level = CPLevel::GetInstance(); level && level->GetPlayerCar() && !level->GetPlayerCar()->IsLocked())
                Next(m_plan == TIME_RUN ? DRIVE : ACCELERATE);
            break;
        case DRIVE:
            // Accelerate held and the steering keys at the bends until the results show.
            if (m_driveStart < 0.0) {
                m_mark = TraceSize();
                m_driveStart = now;
                m_driver.Press("accelerate", true);
            }
            if (TraceHolds("main: results place ")) {
                m_results = ScreenText("results", "status2");
                Next(RESULTS);
            } else if (CPLevel* level = CPLevel::GetInstance(); level && level->GetPlayerCar()) {
                m_driver.Steer(*level, *level->GetPlayerCar(), static_cast<float>(now - m_driveStart));
            }
            break;
        case RESULTS:
            // Escape leaves the results for the menu, which then tells of the career.
            if (Hold(SDL_SCANCODE_ESCAPE, "main: screen menu\n", "main: got standart_action escape,0\n")) {
                m_menu = ScreenText("menu", "profile");
                m_hasLeftRace = true;
                Next(LEAVE);
            }
            break;
        case ACCELERATE:
            if (m_plan == CLOSE && now - m_since >= 2.0) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            // Held until the car, and the computer cars ahead, are well down the straight: on a
            // busy machine frames come slowly, and the physics takes at most a capped step a
            // frame, so the game's clock says little about how far they went.
            if (HoldUntil(SDL_SCANCODE_UP, "jeep: got key_action accelerate,1\n",
                          m_plan != CLOSE && Travelled(m_player) > 25.0f && HaveComputersDrivenOff(), ""))
                Next(FIRE);
            break;
        case FIRE:
            // Fire held down while the machine gun shoots, the next weapon is chosen (E, taken as
            // it is let go) and the rocket launcher shoots; then let go.
            if (m_fireStep == 0) {
                m_mark = TraceSize();
                PushKey(SDL_SCANCODE_LCTRL, true);
                m_fireStep = 1;
            } else if (m_fireStep == 1 && TraceHolds("jeep: shot trasser11 ")) {
                m_fireStep = 2;
            } else if (m_fireStep == 2 && Hold(SDL_SCANCODE_E, "jeep: got key_action next_weapon,1\n", "jeep: weapon rlauncher\n")) {
                m_fireStep = 3;
            } else if (m_fireStep == 3 && TraceHolds("jeep: shot rocket1 ")) {
                m_mark = TraceSize();
                PushKey(SDL_SCANCODE_LCTRL, false);
                m_fireStep = 4;
            } else if (m_fireStep == 4 && TraceHolds("jeep: got key_action fire,0\n")) {
                Next(LEAVE);
            }
            break;
        case WATCH:
            // Some seconds of the demo, and on until a cut has changed the camera (a cut may
            // draw the mode the camera had) and the computer cars are well down the straight.
            if (now - m_since >= 8.0 && std::set<std::pair<int, int>>(m_cameras.begin(), m_cameras.end()).size() >= 2 &&
                HaveComputersDrivenOff())
                Next(LEAVE);
            break;
        case LEAVE:
            // Escape leaves the race for the menu, and once the game has seen it let go, Escape
            // again the menu and the game; a career not saved is asked about first, and left
            // without saving (as the question's button sends it).
            if (!m_hasLeftRace) {
                m_hasLeftRace = Hold(SDL_SCANCODE_ESCAPE, "main: end race level1 left\n", "main: got standart_action escape,0\n");
            } else {
                if (!m_isLeaveSent && IsScreenShown("exit")) {
                    CPScriptManager::GetInstance()->SendCommandByName("main", "exit_leave", "");
                    m_isLeaveSent = true;
                }
                Hold(SDL_SCANCODE_ESCAPE, "main: quit\n", "");
            }
            break;
        }
    }
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPlayer"; }

    EPhase Phase() const { return m_phase; }
    bool IsTimedOut() const { return m_isTimedOut; }
    // Positions of the player's car and of each computer car, one a frame of the race.
    const std::vector<D3DXVECTOR3>& Player() const { return m_player; }
    const std::vector<std::vector<D3DXVECTOR3>>& Computers() const { return m_computers; }
    // The camera's (mode, orbit mode) pairs in the order they came, each change once.
    const std::vector<std::pair<int, int>>& Cameras() const { return m_cameras; }
    int ComputerCount() const { return m_computerCount; }
    std::size_t MostShotsInFlight() const { return m_mostShots; }
    // What the results screen said of the career, and then the menu (TIME_RUN).
    const std::string& ResultsText() const { return m_results; }
    const std::string& MenuText() const { return m_menu; }

private:
    void Next(EPhase phase) {
        m_phase = phase;
        m_since = g_totalTime;
    }

    // Whether the level's two computer cars are further than the checks ask from where they
    // started (the demo mode lists the player's car after them).
    bool HaveComputersDrivenOff() const {
        if (m_computers.size() < 2)
            return false;
        return Travelled(m_computers[0]) > 25.0f && Travelled(m_computers[1]) > 25.0f;
    }

    // The trace file's size as last read.
    std::size_t TraceSize() {
        TraceHolds("");
        return m_traceSize;
    }
    // Whether the trace written since the mark holds the text.
    bool TraceHolds(const std::string& text) {
        std::ifstream in(m_tracePath, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(m_mark));
        const std::string since((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_traceSize = m_mark + since.size();
        return since.find(text) != std::string::npos;
    }
    bool IsScreenTakingInput() const {
        std::ifstream in(m_tracePath, std::ios::binary);
        return careertrace::IsScreenTakingInput(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // Called once a frame: holds the key down until the trace since it went down shows `pressed`
    // and `isDone` holds, lets it go, and waits until the trace since then shows `released` (""
    // for none); true once all that happened, when the next hold may begin.
    bool HoldUntil(SDL_Scancode key, const std::string& pressed, bool isDone, const std::string& released) {
        switch (m_hold) {
        case HOLD_NONE:
            // Not before the screen on show takes keys.
            if (!IsScreenTakingInput())
                return false;
            m_mark = TraceSize();
            PushKey(key, true);
            m_hold = HOLD_DOWN;
            return false;
        case HOLD_DOWN:
            if (!TraceHolds(pressed) || !isDone)
                return false;
            m_mark = m_traceSize;
            PushKey(key, false);
            m_hold = HOLD_UP;
            [[fallthrough]];
        case HOLD_UP:
            if (!released.empty() && !TraceHolds(released))
                return false;
            m_hold = HOLD_NONE;
            return true;
        }
        return false;
    }
    bool Hold(SDL_Scancode key, const std::string& pressed, const std::string& released) {
        return HoldUntil(key, pressed, true, released);
    }
    void Watch() {
        CPLevel* level = CPLevel::GetInstance();
        if (!level || !level->GetPlayerCar())
            return;
        m_computerCount = static_cast<int>(level->GetComputerCars().size());
        if (m_phase >= CINEMA) {
            m_player.push_back(Where(*level->GetPlayerCar()));
            m_computers.resize(level->GetComputerCars().size());
            for (std::size_t i = 0; i < level->GetComputerCars().size(); ++i)
                m_computers[i].push_back(Where(*level->GetComputerCars()[i]));
        }
        const std::pair<int, int> camera(level->GetCameraMode(), level->GetOrbitMode());
        if (m_cameras.empty() || m_cameras.back() != camera)
            m_cameras.push_back(camera);
        if (CPWeaponsSystem* weapons = CPWeaponsSystem::GetInstance(); weapons && m_phase >= FIRE)
            m_mostShots = std::max(m_mostShots, weapons->GetActiveShots().size());
    }

    Clock::time_point m_started = Clock::now();
    EPhase m_phase = MENU;
    double m_since = 0.0;
    bool m_isTimedOut = false;
    EPlan m_plan;
    std::string m_tracePath;
    std::size_t m_mark = 0;        // where in the trace the reports looked for begin
    std::size_t m_traceSize = 0;   // the trace's size as last read
    enum { HOLD_NONE, HOLD_DOWN, HOLD_UP } m_hold = HOLD_NONE;
    bool m_isMenuShown = false;
    int m_loadStep = 0;     // TIME_RUN: 0 the saves screen asked for, 1 slot 1 loaded, 2 done
    bool m_isSent = false;  // the load step's command went to "main"
    double m_driveStart = -1.0;   // the game's time at the first frame of DRIVE
    sampletest::CNewPlayer m_driver;
    std::string m_results;
    std::string m_menu;
    int m_fireStep = 0;   // 0 fire not yet pressed, 1 held, 2 machine gun shot, 3 next weapon, 4 let go
    bool m_hasLeftRace = false;
    bool m_isLeaveSent = false;   // the question on leaving answered "leave"
    int m_computerCount = 0;
    std::size_t m_mostShots = 0;
    std::vector<D3DXVECTOR3> m_player;
    std::vector<std::vector<D3DXVECTOR3>> m_computers;
    std::vector<std::pair<int, int>> m_cameras;
};

class PApplicationRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(SAMPLE + "/Data/links.txt")) << SAMPLE;
        std::filesystem::copy(SAMPLE, m_root.Path(), std::filesystem::copy_options::recursive |
                                                         std::filesystem::copy_options::overwrite_existing);
        m_config = m_root.Read("config.cfg");
        m_actions = m_root.Read("Actions.cfg");
        SetPathRoot(m_root.Path());
        setenv("QUELLRUN_TRACE", m_root.Host("trace.txt").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        m_previousSink = GetLog()->SetSink([this](int, const std::string& line) {
            if (!line.empty() && line[0] == '[')
                m_warnings += line + "\n";
        });
    }
    void TearDown() override {
        GetLog()->SetSink(m_previousSink);
        unsetenv("QUELLRUN_TRACE");
        m_steppedTimer = nullptr;
        apptest::TearDownWindowedRun(m_window);
    }

    // The game from the launcher's "Start in windowed mode" to the end of its main loop.
    void Play(CPlayer::EPlan plan) {
        SPApplicationSeams seams;
        seams.beforeMainLoop = [this, plan] {
            m_window = reinterpret_cast<HWND>(g_taskKernel->GetMainWindow());
            if (plan == CPlayer::TIME_RUN) {
                // The time run's clock and the cars run on the frame clock: a stepped one keeps
                // the run the same on a slow machine, where frames of the real clock would let
                // the checkpoints' clock outrun the cars (their physics takes at most a capped
                // step a frame).
                g_globalTimer->Stop();
                m_steppedTimer = new CPGlobalTimer(&m_frameClock);
                g_taskKernel->AddTask(m_steppedTimer);
                // A career saved at its second race, in slot 1, by the game's own writer; without
                // it there is nothing to play.
                CPGameData::GetInstance()->SetProfileName("ANNA");
                CPGameData::GetInstance()->SetRacesPassed(2);
                m_isSaveWritten = CPSaveGames::WriteSaveFile(CPSaveGames::SlotFileName(0));
                if (!m_isSaveWritten)
                    g_taskKernel->KillAllTasks();
            }
            m_player = new CPlayer(plan, m_root.Host("trace.txt"));
            g_taskKernel->AddTask(m_player);
        };
        CDialogRecorder launcher;
        launcher.Click(IDC_START_WINDOWED);
        CPApplication app;
        app.SetSeams(std::move(seams));
        const auto started = Clock::now();
        app.Run(nullptr, SW_SHOWNORMAL);
        m_seconds = std::chrono::duration<double>(Clock::now() - started).count();
        m_trace = m_root.Read("trace.txt");
    }

    // What every race shows: the cars driving off, the trace of the race's start and end, no
    // name the game fired, played or loaded missing, the settings written back as read.
    void ExpectARace(int computerCars) {
        ASSERT_TRUE(m_player);
        EXPECT_FALSE(m_player->IsTimedOut()) << m_trace;
        EXPECT_EQ(m_player->Phase(), CPlayer::LEAVE) << m_trace;
        EXPECT_EQ(m_player->ComputerCount(), computerCars);
        ASSERT_EQ(m_player->Computers().size(), static_cast<std::size_t>(computerCars));
        // The level's two computer cars drive off (in the demo mode the player's car, listed
        // after them, is neither driven nor updated).
        for (std::size_t i = 0; i < 2 && i < m_player->Computers().size(); ++i)
            EXPECT_GT(Travelled(m_player->Computers()[i]), 20.0f) << i;
        for (const char* line : {"main: start race level1", "gamemenu: got init_game_interface",
                                 "game_interface: got init_game_interface", "main: end race", "main: quit"})
            EXPECT_NE(m_trace.find(line), std::string::npos) << line;
        EXPECT_EQ(m_warnings, "");
        EXPECT_EQ(m_root.Read("config.cfg"), m_config);
        EXPECT_EQ(m_root.Read("Actions.cfg"), m_actions);
    }

    CTempDir m_root{"quellrun-race"};
    std::string m_config;
    std::string m_actions;
    std::string m_trace;
    std::string m_warnings;
    CPLog::Sink m_previousSink;
    HWND m_window = nullptr;
    CPRef<CPlayer> m_player;
    double m_seconds = 0.0;
    CFrameStepClock m_frameClock;
    CPRef<CPGlobalTimer> m_steppedTimer;
    bool m_isSaveWritten = false;
};

TEST_F(PApplicationRaceTest, TheSampleRaceIsPlayedFromTheMenuToTheEnd) {
    Play(CPlayer::RACE);
    ExpectARace(2);
    // The player's car: held through the start cinema and the countdown, let go at "GO!",
    // driven by the throttle well down the straight, firing one weapon and then the next.
    EXPECT_GT(Travelled(m_player->Player()), 20.0f);
    EXPECT_GT(m_player->MostShotsInFlight(), 0u);
    // The set-up's first weapon is the machine gun, its second the rocket launcher.
    // The start shot's end finds the race not yet started ("held for the start") unless slow
    // frames drew the shot out past "GO!" (then the script lets the car go itself).
    EXPECT_TRUE(m_trace.find("jeep: held for the start") != std::string::npos ||
                m_trace.find("jeep: unlocked") != std::string::npos)
        << m_trace;
    for (const char* line : {"jeep: got set_car_params ", "jeep: got reset_controls", "main: count go",
                             "jeep: got key_action accelerate,1", "jeep: set_car_params 1,0", "jeep: shot trasser11 ",
                             "jeep: weapon rlauncher", "jeep: shot rocket1 "})
        EXPECT_NE(m_trace.find(line), std::string::npos) << line;
    // All three cars drove off together at "GO!", round the track the way the race counts: the
    // players panel, last written before the race was left, lists the two computer cars and the
    // player ("10") in some order, and the place it shows is the player's in that order.
    const std::size_t panel = m_trace.rfind("game_interface: panel ", m_trace.find("main: end race"));
    ASSERT_NE(panel, std::string::npos) << m_trace;
    const std::string line = m_trace.substr(panel, m_trace.find('\n', panel) - panel);
    const std::vector<std::pair<const char*, const char*>> orders = {
        {"0,1,10,", "place 3"}, {"1,0,10,", "place 3"}, {"0,10,1,", "place 2"},
        {"1,10,0,", "place 2"}, {"10,0,1,", "place 1"}, {"10,1,0,", "place 1"}};
    bool isKnown = false;
    for (const auto& [order, place] : orders)
        isKnown = isKnown || line == std::string("game_interface: panel ") + order + "4,3,2 " + place;
    EXPECT_TRUE(isKnown) << line;
    // Without the demo mode the chase camera keeps the mode the race began with.
    EXPECT_EQ(m_player->Cameras().size(), 1u);
    std::printf("race in process: %.1f s\n", m_seconds);
}

// In the demo mode the player's car joins the computer cars' list and the camera cuts between
// its modes by itself while the computer cars race.
TEST_F(PApplicationRaceTest, TheDemoModeCutsBetweenCamerasWhileTheComputerCarsRace) {
    const std::size_t at = m_config.find("rolling = 0");
    ASSERT_NE(at, std::string::npos);
    m_config.replace(at, 11, "rolling = 1");
    m_root.Write("config.cfg", m_config);
    Play(CPlayer::DEMO);
    ExpectARace(3);
    const std::set<std::pair<int, int>> distinct(m_player->Cameras().begin(), m_player->Cameras().end());
    EXPECT_GE(distinct.size(), 2u);
    std::printf("demo race in process: %.1f s, %zu camera changes\n", m_seconds, m_player->Cameras().size() - 1);
}

// Closing the window in the middle of the race ends the game as Escape would: the main script
// takes the level down in its last slice, before the engine's singletons go, and the settings
// are written back as they were read.
TEST_F(PApplicationRaceTest, ClosingTheWindowDuringTheRaceTakesTheLevelDown) {
    Play(CPlayer::CLOSE);
    ASSERT_TRUE(m_player);
    EXPECT_FALSE(m_player->IsTimedOut());
    EXPECT_EQ(m_player->Phase(), CPlayer::ACCELERATE);
    EXPECT_EQ(CPLevel::GetInstance(), nullptr);
    const std::size_t released = m_trace.find("main: got release_all");
    ASSERT_NE(released, std::string::npos) << m_trace;
    EXPECT_NE(m_trace.find("main: end race", released), std::string::npos) << m_trace;
    EXPECT_EQ(m_warnings, "");
    EXPECT_EQ(m_root.Read("config.cfg"), m_config);
    EXPECT_EQ(m_root.Read("Actions.cfg"), m_actions);
}

// A career loaded at its last race, the time run on level2, goes on at it from the menu; driven to
// the finish, the run completes the career, which the results say, and then the menu.
TEST_F(PApplicationRaceTest, TheTimeRunDrivenToTheFinishCompletesTheCareer) {
    // The smallest screen the game offers: a long run with fewer pixels a frame.
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"screenWidth = 1024", "screenWidth = 640"},
                                   {"screenHeight = 768", "screenHeight = 480"}}) {
        const std::size_t at = m_config.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        m_config.replace(at, std::strlen(from), to);
    }
    m_root.Write("config.cfg", m_config);
    m_root.MakeFolder("Data/Saves");
    // The main script reads the save files from the folder the game runs in, as the game does.
    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::current_path(m_root.Path());
    Play(CPlayer::TIME_RUN);
    std::filesystem::current_path(folder);
    ASSERT_TRUE(m_isSaveWritten) << m_warnings;
    ASSERT_TRUE(m_player);
    EXPECT_FALSE(m_player->IsTimedOut()) << m_trace;
    EXPECT_EQ(m_player->Phase(), CPlayer::LEAVE) << m_trace;
    EXPECT_NE(m_trace.find("main: loaded slot 1 profile ANNA race 2 "), std::string::npos) << m_trace;
    EXPECT_NE(m_trace.find("main: continue career ANNA at race 2\nmain: start race level2 time run\n"),
              std::string::npos)
        << m_trace;
    // Finished as the level decides it, not lost on the checkpoints' clock.
    EXPECT_NE(m_trace.find("main: race decided finish!\n"), std::string::npos) << m_trace;
    const std::size_t results = m_trace.find("main: results place ");
    ASSERT_NE(results, std::string::npos) << m_trace;
    const std::string line = m_trace.substr(results, m_trace.find('\n', results) - results);
    EXPECT_EQ(line.rfind("main: results place finish medal ", 0), 0u) << line;
    EXPECT_NE(line.find(" finished career complete"), std::string::npos) << line;
    EXPECT_EQ(m_player->ResultsText(), "Career complete: every race driven.");
    EXPECT_EQ(m_player->MenuText(), "Career of ANNA: every race driven, slot 1^(not saved since race 2)");
    EXPECT_EQ(m_warnings, "");
    std::printf("time run in process: %s, %.1f s\n", line.c_str(), m_seconds);
}

}  // namespace
