#include <cstddef>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTask.h"
#include "LevelScriptTestSupport.h"
#include "Script/Host/PLuaScript.h"

namespace {

using gamescripttest::LevelScriptFixture;

class PRaceControlScriptFunctions : public LevelScriptFixture {};

TEST_F(PRaceControlScriptFunctions, CareerValuesAndTheClock) {
    const int savedWeather = g_weather;
    g_weather = 0;
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"SetGameMode(2.9) R(GetGameMode())", "2"},
        {"SetSingleRace(-1.5) R(GetSingleRace())", "-1"},
        {"SetNumRacesPassed(7) R(GetNumRacesPassed())", "7"},
        {"SetCurrentRace(4) R(GetCurrentMission(), GetCurrentRace())", "4 4"},
        {"SetCurrentMission(6) R(GetCurrentRace())", "6"},
        {"SetPoints(12.7) R(GetPoints())", "12"},
        {"SetRoundTime(12.75) R(GetRoundTime())", "12.75"},
        {"SetLevelStarted(1) R(IsLevelStarted()) SetLevelStarted(nil) R(IsLevelStarted())", "2 lines"},
        {"R(IsWeather())", "false"},
        {"SetTemp(0.25) R(GetTemp())", "0.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
    RunLine("SetPlayerType(nil)");
    EXPECT_EQ(m_gameData->GetPlayerType(), 9);
    RunLine("SetPlayerType(0)");
    EXPECT_EQ(m_gameData->GetPlayerType(), 10) << "0 is true in the scripts";
    RunLine("SetNumRounds(3.9) SetLevelTransportCount(5)");
    EXPECT_EQ(m_gameData->GetRoundCount(), 3);
    EXPECT_EQ(m_gameData->GetTransportCount(), 5);
    g_deltaTime = 0.5f;
    RunLine("ClearTimer()");
    EXPECT_EQ(g_deltaTime, 0.0f);
    g_deltaTime = 0.5f;
    RunLine("ClearGlobalTimer()");
    EXPECT_EQ(g_deltaTime, 0.0f);
    g_weather = savedWeather;
}

// A time scale that is not a finite number from 0 up is refused with one line and the scale
// kept, so the timer never multiplies by it; 0 (the pause) and any finite scale are taken. So is
// a value that is no number at all, which would read as 0: a pause.
TEST_F(PRaceControlScriptFunctions, SetTempTakesOnlyAFiniteScaleFromZeroUp) {
    std::vector<std::string> lines;
    const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    const struct {
        const char* factor;
        float want;   // with 0.5 set before
    } cases[] = {
        {"0/0", 0.5f},  {"-1", 0.5f}, {"-1e9", 0.5f}, {"-1/0", 0.5f}, {"1/0", 0.5f},
        {"1e39", 0.5f},   // finite in the script, infinite as the float the scale is
        {"0", 0.0f},    {"2", 2.0f},  {"1e30", 1.0e30f},
        {"nil", 0.5f},  {"", 0.5f},   {"'fast'", 0.5f}, {"{}", 0.5f}, {"true", 0.5f},
        {"' 2 '", 2.0f}, {"'0x10'", 16.0f},   // texts that read as numbers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        RunLine("SetTemp(0.5)");
        lines.clear();
        RunLine(std::string("SetTemp(") + c.factor + ")");
        EXPECT_EQ(g_timeScale, c.want);
        EXPECT_EQ(lines.size(), c.want == 0.5f ? 1u : 0u);
        if (!lines.empty()) {
            EXPECT_NE(lines[0].find("SetTemp"), std::string::npos) << lines[0];
        }
    }
    GetLog()->SetSink(previous);
}

// Without a level: no result where one is listed (not false), and nothing happens.
TEST_F(PRaceControlScriptFunctions, WithoutALevel) {
    EXPECT_EQ(RunLine("StartLevel() StopLevel() DeleteLevel() ShowCheckPoint() SetReversed(true) SetCrash(true)\n"
                      "SetPlaceToFinish(2) SetLevelTime(60) SetEliminationTimeMax(12) SetUpdateTime(true)\n"
                      "ClearLevelTimers() ChangeCheckpointPosition(1, 2) SetEngineMoment(3)\n"
                      "R(select('#', IsRaceStarted()), select('#', IsCrash()), select('#', GetFov1()),\n"
                      "  select('#', GetFov2()), select('#', SetPlayersPanel()))"),
              "0 0 0 0 0");
    EXPECT_TRUE(Sent("main").empty());
}

TEST_F(PRaceControlScriptFunctions, RulesOfTheRunningLevel) {
    RunLine("InitLevel('level3', true)");
    ASSERT_NE(Level(), nullptr);
    EXPECT_TRUE(Level()->IsSingleRace());
    EXPECT_FALSE(Level()->IsTimeMode());
    const std::string coefficients = "1\n1\n1\n1.5\n";
    m_gameData->ReadCoefficients(coefficients.data(), coefficients.size());
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"SetLevelTime(60) R(GetFov1(), GetFov2())", "50 50"},
        {"SetUpdateTime(1) R(IsRaceStarted())", "true"},
        {"SetUpdateTime(false) R(IsRaceStarted())", "false"},
        {"SetCrash(1) R(IsCrash())", "true"},
        {"SetEliminationTimeMax(12.9) SetPlaceToFinish(2.5) SetReversed(true)", "0 lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
    EXPECT_EQ(Level()->GetLevelTime(), 90.0f);
    EXPECT_EQ(Level()->GetEliminationInterval(), 12.0f);
    EXPECT_EQ(Level()->GetPlaceToFinish(), 2);
    EXPECT_TRUE(Level()->IsReversed());
    m_gameData->SetLevelTime(33.0f);
    RunLine("ClearLevelTimers()");
    EXPECT_EQ(m_gameData->GetLevelTime(), 0.0f);

    // The time-mode flag comes only from a third argument.
    RunLine("InitLevel('level3', false, 1)");
    EXPECT_TRUE(Level()->IsTimeMode());
    RunLine("InitLevelNoPlayer('level3')");
    EXPECT_TRUE(Level()->IsNoPlayer());
    EXPECT_TRUE(Level()->IsSingleRace());
    EXPECT_EQ(Level()->GetPlayerCar(), nullptr);
}

// A level time or round time that is not finite, or no number at all (which would read as 0), is
// refused with one line and the value that was there kept: the level counts its time down for the
// display, and the computer cars start their round times from the round time. A text that reads
// as a number is that number. (Finite times are taken: see the rows above.)
TEST_F(PRaceControlScriptFunctions, LevelAndRoundTimesRefuseWhatIsNotFinite) {
    RunLine("InitLevel('level3', true)");
    ASSERT_NE(Level(), nullptr);
    const std::string coefficients = "1\n1\n1\n2\n";
    m_gameData->ReadCoefficients(coefficients.data(), coefficients.size());
    std::vector<std::string> lines;
    const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    const struct {
        const char* seconds;
        float levelTime;     // with 10 set before: 20, scaled by 2, when refused
        float roundTime;     // with 10 set before
        const char* given;   // for no number: what its lines say it was given
    } cases[] = {
        {"0/0", 20.0f, 10.0f, nullptr},
        {"1/0", 20.0f, 10.0f, nullptr},
        {"-1/0", 20.0f, 10.0f, nullptr},
        {"'inf'", 20.0f, 10.0f, nullptr},
        {"1e39", 20.0f, 10.0f, nullptr},      // finite in the script, infinite as a float
        {"2e38", 20.0f, 2.0e38f, nullptr},    // a float, but not once doubled by the level-time factor
        {"", 20.0f, 10.0f, ""},
        {"nil", 20.0f, 10.0f, "nil"},
        {"'soon'", 20.0f, 10.0f, "\"soon\""},
        {"'  '", 20.0f, 10.0f, "\"  \""},
        {"{}", 20.0f, 10.0f, "table"},
        {"true", 20.0f, 10.0f, "boolean"},
        {"' 2 '", 4.0f, 2.0f, nullptr},
        {"'0x10'", 32.0f, 16.0f, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        RunLine("SetLevelTime(10) SetRoundTime(10)");
        lines.clear();
        RunLine(std::string("SetLevelTime(") + c.seconds + ")");
        RunLine(std::string("SetRoundTime(") + c.seconds + ")");
        EXPECT_EQ(Level()->GetLevelTime(), c.levelTime);
        EXPECT_EQ(m_gameData->GetRoundTime(), c.roundTime);
        std::vector<std::string> want;
        if (c.levelTime == 20.0f)
            want.push_back(c.given ? std::string("SetLevelTime(") + c.given + "): not a number" : "SetLevelTime(");
        if (c.roundTime == 10.0f)
            want.push_back(c.given ? std::string("SetRoundTime(") + c.given + "): not a number" : "SetRoundTime(");
        EXPECT_EQ(lines.size(), want.size());
        for (std::size_t i = 0; i < want.size() && i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(want[i]), std::string::npos) << lines[i];
    }
    GetLog()->SetSink(previous);
}

// The shown checkpoint is the first numbered object once the level started; the "main" scripts
// are told each time. Scripts then move it about.
TEST_F(PRaceControlScriptFunctions, ShowAndMoveTheCheckpoint) {
    // "main" in the category "main" as well.
    WriteFile("Data/Scripts/list.dat", "main t_system main\ngamemenu t_interface interface\n");
    m_scripts.reset();
    m_scripts = std::make_unique<CPScriptManager>();
    ASSERT_TRUE(m_scripts->LoadList());
    m_scripts->GetScript("main")->Start();
    RunLine("InitLevel('level3', false) ShowCheckPoint() ChangeCheckpointPosition(5, 6)");
    EXPECT_EQ(Level()->GetShownCheckPoint(), nullptr) << "nothing is current before the start";
    EXPECT_TRUE(Sent("main").empty());
    RunLine("StartLevel() ShowCheckPoint() ShowCheckPoint() ChangeCheckpointPosition(5, 6)");
    CPGameObject* shown = Level()->GetShownCheckPoint();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, Level()->GetNumberedObjects().at(2).object.Get());
    EXPECT_TRUE(shown->IsVisible());
    EXPECT_EQ(shown->GetPosition(), D3DXVECTOR3(5, 6, 0));
    EXPECT_EQ(Sent("main"), (std::vector<std::string>{"say_show", "say_show"}));
}

// A whole race from the scripts; a second InitLevel over a running level stops and deletes it.
TEST_F(PRaceControlScriptFunctions, LifeCycle) {
    RunLine("InitLevel('level3', false) StartLevel()");
    CPLevel* first = Level();
    ASSERT_NE(first, nullptr);
    CPRef<CPObjUpdater> updater = first->GetUpdater();
    ASSERT_TRUE(updater->IsRunning());
    for (int frame = 0; frame < 120; ++frame) {
        g_deltaTime = 1.0f / 60.0f;
        first->Update();
    }
    RunLine("StopLevel()");
    EXPECT_TRUE(first->IsStopped());
    EXPECT_FALSE(updater->IsRunning());
    RunLine("DeleteLevel()");
    EXPECT_EQ(Level(), nullptr);
    RunLine("InitLevel('level3', false) StartLevel()");
    updater = Level()->GetUpdater();
    RunLine("InitLevel('level3', false)");
    EXPECT_FALSE(updater->IsRunning()) << "the level replaced was stopped";
    EXPECT_FALSE(Level()->IsStopped());
    RunLine("DeleteLevel() DeleteLevel()");
    EXPECT_EQ(Level(), nullptr);

    // A race started again without a stop keeps one updater, which the stop ends; so does a new
    // level made over it. A second one would run on, on the deleted level.
    auto runningUpdaters = [this] {
        int count = 0;
        for (const CPRef<CPTask>& task : m_kernel->GetActiveTasks())
            count += task && task->IsRunning() && task->GetClassName() == "CPObjUpdater";
        return count;
    };
    for (const char* end : {"StopLevel()", "InitLevel('level3', false)"}) {
        SCOPED_TRACE(end);
        RunLine("InitLevel('level3', false) StartLevel() StartLevel()");
        EXPECT_EQ(runningUpdaters(), 1);
        RunLine(end);
        EXPECT_EQ(runningUpdaters(), 0);
    }
    RunLine("StopLevel() DeleteLevel()");
}

}

namespace {

// Gives every frame a 60th of a second, first of all tasks.
class CFixedFrame : public CPTask {
public:
    CFixedFrame() : CPTask(-999) {}
    void Update() override { g_deltaTime = 1.0f / 60.0f; }
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CFixedFrame"; }
};

// Notes, after the weapons system's step, how many shots fly.
class CShotCounter : public CPTask {
public:
    CShotCounter() : CPTask(395) {}
    void Update() override { counts.push_back(CPWeaponsSystem::GetInstance()->GetActiveShots().size()); }
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CShotCounter"; }
    std::vector<std::size_t> counts;
};

// A flow script, run by the main loop with the race's tasks and the weapons system, drives a
// race of 120 frames with shots in flight, stops and deletes it and makes the next level. It
// starts the race twice, as a restart would: the frames after the deletion run no updater.
TEST_F(PRaceControlScriptFunctions, AScriptDrivesARaceThroughTheMainLoop) {
    UseWeapons();
    WriteScript("flow", std::string(gamescripttest::RECORD_PRELUDE) +
                            "InitLevel('level3', false)\n"
                            "StartLevel()\n"
                            "Update()\n"
                            "StartLevel()\n"
                            "SetUpdateTime(true)\n"
                            "R('started', IsRaceStarted())\n"
                            "for frame = 1, 120 do\n"
                            "  if frame == 110 then\n"
                            "    Explosion('rocket_exp', 0, 0, 1)\n"
                            "    DirectionalExplosion('plazma', 10, 0, 1, 1, 0, 0)\n"
                            "  end\n"
                            "  Update()\n"
                            "end\n"
                            "R('raced', GetTime2() > 1.5 and GetTime2() < 2.5)\n"
                            "StopLevel()\n"
                            "DeleteLevel()\n"
                            "R('deleted', select('#', IsRaceStarted()))\n"
                            "InitLevel('level3', false)\n"
                            "R('again', IsRaceStarted())\n"
                            "while true do Update() end\n");
    CPRef<CPLuaScript> flow = LoadScript("flow");
    ASSERT_TRUE(m_kernel->AddTask(CPRef<CPTask>(flow)));
    m_kernel->AddTask(CPRef<CPTask>(new CFixedFrame()));
    CPRef<CShotCounter> shots = new CShotCounter();
    m_kernel->AddTask(CPRef<CPTask>(shots));
    m_kernel->AddTask(CPRef<CPTask>(new scripttest::CFrameLimit(125)));
    m_kernel->Execute();

    EXPECT_EQ(scripttest::Records(),
              (std::vector<std::string>{"started true", "raced true", "deleted 0", "again false"}));
    ASSERT_NE(Level(), nullptr);
    EXPECT_EQ(Level()->GetUpdater(), nullptr) << "made, not started";
    ASSERT_EQ(shots->counts.size(), 125u);
    EXPECT_GT(shots->counts[115], 0u) << "shots in flight before the stop";
    EXPECT_EQ(shots->counts.back(), 0u) << "the shots in flight went with the stopped level";
}

}
