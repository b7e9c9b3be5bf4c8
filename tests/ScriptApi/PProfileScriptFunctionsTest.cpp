/*
 * Script-facing checks of the profile functions: player and profile names, medals, the per-level
 * race values, strings, difficulty and kills. Each test runs Lua chunks through RunLine and
 * compares the printed result, or reads the game data directly. MakeLevel builds a level that
 * keeps its number and modes even though its file fails to load, so the functions that need a
 * level have one. TearDown drops that level and restores g_camSpeed, which SetDifficulty writes.
 */
#include <memory>
#include <string>

#include "Core/Base/PSettings.h"
#include "GameScriptTestSupport.h"
#include "Level/Race/PLevel.h"
#include "Vehicles/PPlayerCar.h"

namespace {

using gamescripttest::GameScriptFixture;

class PProfileScriptFunctions : public GameScriptFixture {
protected:
    void TearDown() override {
        // The level is destroyed before the base fixture tears down its game data.
        m_level.reset();
        g_camSpeed = m_savedCamSpeed;
        GameScriptFixture::TearDown();
    }

    // A level of that name whose file is missing: the load fails after it has taken the
    // level's number and modes.
    void MakeLevel(const std::string& name, bool isSingleRace, bool isTimeMode) {
        // The old level is destroyed before the new one is built, so two never exist at once.
        m_level.reset();
        m_level = std::make_unique<CPLevel>();
        m_level->Load(name, isSingleRace, isTimeMode);
    }

    CPGameData& Data() { return *m_gameData; }

    std::unique_ptr<CPLevel> m_level;
    // This reads g_camSpeed when the fixture is constructed, before the test body changes it.
    int m_savedCamSpeed = g_camSpeed;
};

TEST_F(PProfileScriptFunctions, NamesAndProfile) {
    CPRef<CPPlayerCar> car(new CPPlayerCar);
    car->SetModelName("zil_130_");
    const std::string address = ScriptAddressText(car.Get());
    // With a car pointer the name is the car's model name; a number or nil gives an empty string.
    EXPECT_EQ(RunLine("SetPlayerName('uaz') R(GetPlayerName(), GetPlayerName(StringToPointer('" + address +
                      "')), '[' .. GetPlayerName(5) .. ']', '[' .. GetPlayerName(nil) .. ']')"),
              "uaz zil_130_ [] []");

    Data().SetCurrentMission(6);
    Data().SetProfileSlot(2);
    Data().SetLevelMedal(3, 0);
    // Setting the profile name resets the slot to -1 and the mission to 1, so the medal set just
    // before is not counted.
    EXPECT_EQ(RunLine("SetProfileName('Ann') R(GetProfileName(), GetMedalsCount(0), GetMedalsCount2(2))"), "Ann 0 0");
    EXPECT_EQ(Data().GetProfileSlot(), -1);
    EXPECT_EQ(Data().GetCurrentMission(), 1);

    // The first line becomes weapon1 of the bought setup and the fourth the shop setup's mine.
    WriteFile("DATA/player.dat", "gun\nnone\nnone\nmine\n");
    RunLine("InitPlayer()");
    EXPECT_EQ(Data().GetBoughtCarSetup().weapon1, "gun");
    EXPECT_EQ(Data().GetShopCarSetup().mine, "mine");
}

// A medal only improves; counts are exact or "at most"; levels outside 1 to 18 are ignored.
TEST_F(PProfileScriptFunctions, Medals) {
    // A lower medal number wins: 2, then 1, then 2 leaves 1.
    EXPECT_EQ(RunLine("SetLevelMedal(4, 2) SetLevelMedal(4, 1) SetLevelMedal(4, 2) R(GetLevelMedal(4))"), "1");
    RunLine("SetLevelMedal(1, 0) SetLevelMedal(2, 1) SetLevelMedal(3, 2) SetLevelMedal(0, 0) SetLevelMedal(19, 0)");
    // Levels 1 to 4 now hold medals 0, 1, 2 and 1. Counting exactly, medal 1 gives 2; counting "at
    // most" 1 gives 3. Level 18 was never set and reads 4.
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"R(GetMedalsCount(0), GetMedalsCount(1), GetMedalsCount(2), GetMedalsCount(4))", "1 2 1 0"},
        {"R(GetMedalsCount2(0), GetMedalsCount2(1), GetMedalsCount2(2), GetMedalsCount2(3))", "1 3 4 0"},
        {"R(GetMedalsCount(-1), GetMedalsCount2(-1), GetMedalsCount2('1'))", "0 0 3"},
        {"R(select('#', GetLevelMedal(0)), select('#', GetLevelMedal(19)), GetLevelMedal(18))", "0 0 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
}

// The level's modes, medal times and goals; nothing without a level.
TEST_F(PProfileScriptFunctions, RaceValuesNeedALevel) {
    EXPECT_EQ(RunLine("SetMedalTimes(1, 2, 3) SetGoals(4)\n"
                      "R(select('#', IsSingleMode()), select('#', IsTimeMode()), select('#', GetMedalTime(0)),"
                      "  select('#', GetGoals()), select('#', GetBestTimeAttack()))"),
              "0 0 0 0 0");

    // 125.25 seconds is reported as 2 minutes, 5 seconds and 25 hundredths.
    Data().GetLevelRecord(3)->bestTime = 125.25f;
    MakeLevel("level3", true, false);
    EXPECT_EQ(RunLine("R(IsSingleMode(), IsTimeMode(), GetBestTimeAttack())"), "true false 2 5 25");
    // The index 2.9 is truncated to 2, the unset third time, so it reads 0.
    EXPECT_EQ(RunLine("SetMedalTimes(1.5, '2.5') R(GetMedalTime(0), GetMedalTime(1), GetMedalTime(2.9),"
                      "select('#', GetMedalTime(3)), select('#', GetMedalTime(-1)))"),
              "1.5 2.5 0 0 0");
    EXPECT_EQ(RunLine("SetGoals(5) R(GetGoals())"), "0 5");
    EXPECT_EQ(RunLine("R(GetGoals())"), "0 5");

    MakeLevel("town", false, true);
    EXPECT_EQ(RunLine("R(IsTimeMode(), select('#', GetBestTimeAttack()))"), "true 0") << "no record outside the career";
}

TEST_F(PProfileScriptFunctions, StringsDifficultyAndKills) {
    const std::string strings = "title1~First race\n";
    Data().ReadStrings(strings.data(), strings.size());
    EXPECT_EQ(RunLine("R(GetString('title1'), '[' .. GetString('missing') .. ']', '[' .. GetString() .. ']')"),
              "First race [] []");

    // SetDifficulty stores its argument in g_camSpeed.
    EXPECT_EQ(RunLine("SetDifficulty(0.9) local a = GetDifficulty() SetDifficulty(-3) R(a, GetDifficulty())"),
              "false true");
    EXPECT_EQ(g_camSpeed, -3);

    g_camSpeed = 0;
    WriteFile("DATA/coeff.dat", "2\n3\n4\n5\n");
    // SetDifficult(true) reloads coeff.dat, so the fourth value, 5, lands in c4.
    EXPECT_EQ(RunLine("SetDifficult(true) R(GetDifficult())"), "1");
    EXPECT_EQ(Data().GetCoefficients().c4, 5.0f) << "reloaded";
    EXPECT_EQ(RunLine("SetDifficult(false) R(GetDifficult())"), "0");

    // The kill count is truncated, so 7.9 gives 7.
    EXPECT_EQ(RunLine("SetKills(7.9) R(GetScore())"), "7");
}

}
