/*
 * Tests the race-state script functions (round times, records, level timers and counters) by
 * running Lua lines through the fixture's RunLine and comparing what they print. SetUp installs a
 * model loader so that levels get cars for some models and plain objects otherwise, and names the
 * player "uaz". SetRounds writes the round record in the game data that the round-time functions
 * read. LoadLevel writes a level file from a level-tool source and loads it into m_level, which
 * TearDown releases before it clears the loader.
 */
#include <memory>
#include <string>
#include <vector>

#include "GameScriptTestSupport.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PLine.h"
#include "Level/Race/PLevel.h"
#include "Support/LevelFixtures.h"
#include "Vehicles/VehicleTestSupport.h"

namespace {

using gamescripttest::GameScriptFixture;

class PRaceStateScriptFunctions : public GameScriptFixture {
protected:
    void SetUp() override {
        GameScriptFixture::SetUp();
        // Cars for the car models, plain objects for everything else.
        CPLevel::SetModelLoader([](const std::string& file, int, bool) {
            // Files with "_enemy" in their name, and "uaz.rdf", load as cars from
            // vehicletest::Car(58.0f); every other file becomes a plain CPGameObject of that name.
            if (file.find("_enemy") != std::string::npos || file == "uaz.rdf")
                return CPRef<CPGameObject>(vehicletest::Car(58.0f));
            return CPRef<CPGameObject>(new CPGameObject(file));
        });
        m_gameData->SetPlayerName("uaz");
    }
    void TearDown() override {
        // The level goes first, while the loader and the base fixture's state still exist.
        m_level.reset();
        CPLevel::SetModelLoader(nullptr);
        GameScriptFixture::TearDown();
    }

    // Loads a level from a level-tool source.
    void LoadLevel(const std::string& name, const std::string& source) {
        WriteFile("Data/Levels/" + name + ".lvl", levelfixtures::Bytes(source));
        // The old level is released before the new one is built, so two levels never exist at
        // once.
        m_level.reset();
        m_level = std::make_unique<CPLevel>();
        // A failed ASSERT here only leaves this helper; the calling test runs on.
        ASSERT_TRUE(m_level->Load(name, false, false));
    }

    // The player's round counter and round times (the list filled up to its 20 entries), and
    // the number of rounds.
    void SetRounds(int counter, std::vector<float> times, int rounds, float fill = 0.0f) {
        CPRoundTimes& record = m_gameData->GetRoundTimes();
        record.roundCounter = counter;
        // Pads with fill up to the slot count, or cuts a longer list down to it; {61.5, 59.999,
        // 12} gets zeros after its third entry.
        times.resize(CPRoundTimes::INITIAL_ROUND_SLOTS, fill);
        record.roundTimes = times;
        m_gameData->SetRoundCount(rounds);
    }

    std::unique_ptr<CPLevel> m_level;
};

TEST_F(PRaceStateScriptFunctions, RoundTimes) {
    // Round 3 is current, so GetTime shows its 12 s as "0 12 0". 61.5 s shows as 1 min 1 s 50
    // hundredths. 59.999 s shows as "0 59 99": the hundredths are cut, not rounded.
    SetRounds(3, {61.5f, 59.999f, 12.0f}, 5);
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"R(GetTime())", "0 12 0"},
        {"R(GetTime2())", "12"},
        {"R(GetTimeAttack())", "1 1 50"},
        {"R(GetTimeBest())", "0 59 99"},
        {"R(GetCurrentRound(), GetRoundsNumber(), GetNumRounds())", "3 5 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
    // Every fourth entry of the table is true only for the first three of ten rounds, matching the
    // counter of 3.
    EXPECT_EQ(RunLine("local n, t = UpdateRoundsTime('extra') local flags = ''\n"
                      "for r = 1, 10 do flags = flags .. tostring(t[4 * r]) .. ',' end\n"
                      "R(n, table.getn(t), t[1], t[2], t[3], t[5], t[6], t[7], flags)"),
              "40 40 1 1 50 0 59 99 true,true,true,false,false,false,false,false,false,false,");

    // The best of the completed rounds, above 0; none gives 0, 0, 0.
    SetRounds(4, {0.0f, -5.0f, 70.0f, 1.0f}, 5);
    // Counter 4 leaves rounds 0, -5 and 70 completed. Only 70 is above 0, giving 1 min 10 s; the
    // 1.0 of the current round is not counted.
    EXPECT_EQ(RunLine("R(GetTimeBest())"), "1 10 0");
    SetRounds(1, {61.0f}, 5);
    EXPECT_EQ(RunLine("R(GetTimeBest())"), "0 0 0");
    // Rounds the list does not hold read as 0 seconds.
    for (int counter : {0, -7, 21, 1000000}) {
        SetRounds(counter, {61.0f}, 5);
        // Any counter above 2 leaves 61 s among the completed rounds, so the best reads "1 1 0".
        EXPECT_EQ(RunLine("local m, s, h = GetTime() R(m, s, h, GetTime2(), GetTimeBest())"),
                  counter > 2 ? "0 0 0 0 1 1 0" : "0 0 0 0 0 0 0")
            << counter;
    }
}

// Record tables: unset records list as two empty texts; the player's best round of the race's
// rounds (the number of rounds, not the counter, and never past the list) is offered.
TEST_F(PRaceStateScriptFunctions, Records) {
    const char* const table1 =
        "local t = GetRecords(1) local out = {} for i, e in ipairs(t) do out[i] = e[1] .. '=' .. e[2] end\n"
        "R(table.getn(t), table.concat(out, ';'))";
    EXPECT_EQ(RunLine(table1), "7 =;=;=;=;=;=;=");
    EXPECT_EQ(RunLine("R(table.getn(GetRecords(0)), table.getn(GetRecords(7)), CheckPlayerRecords(7))"), "0 0 false");

    m_gameData->SetProfileName("Ann");
    // Three rounds, counter 2: the best of 70, 65.5 and 60.25 is read, so the record shows
    // 01:00:25.
    SetRounds(2, {70.0f, 65.5f, 60.25f, 50.0f}, 3);
    EXPECT_EQ(RunLine("R(CheckPlayerRecords(1))"), "true");
    EXPECT_EQ(RunLine(table1), "7 Ann=01:00:25;=;=;=;=;=;=");
    // 1000 rounds read only the 20 list slots (130, 65.5, then 99s), so 65.5 is added as the
    // second record. The text '1' works as the table number.
    SetRounds(2, {130.0f, 65.5f}, 1000, 99.0f);
    EXPECT_EQ(RunLine("R(CheckPlayerRecords('1'))"), "true") << "rounds past the list are not read";
    EXPECT_EQ(RunLine(table1), "7 Ann=01:00:25;Ann=01:05:50;=;=;=;=;=");

    RunLine("SaveScore()");
    EXPECT_FALSE(m_temp.Read("Data/scores.dat").empty());
}

TEST_F(PRaceStateScriptFunctions, LevelValuesNeedALevel) {
    // With no level each of these returns nothing. IsEnemyDistance gives false and GetLinesInfo
    // gives two zeros.
    EXPECT_EQ(RunLine("R(select('#', GetCheckpointTime()), select('#', GetCheckpointTime2()),"
                      "  select('#', GetEliminationTime()), select('#', GetEliminationTime2()),"
                      "  select('#', GetCPMedalTimes()), select('#', GetEnemiesCount()), select('#', GetCPCount()),"
                      "  IsEnemyDistance(), GetLinesInfo())"),
              "0 0 0 0 0 0 0 false 0 0");
    EXPECT_EQ(RunLine("R(GetPlayerLinesInfo())"), "0 0");
}

TEST_F(PRaceStateScriptFunctions, LevelTimersAndCounters) {
    LoadLevel("level3",
              "object player 0 0 0 0 0 0 1\n"
              "object enemy1 150 0 0 0 0 0 1\n"
              "object enemy2 10 0 0 0 0 0 1\n"
              "object \"checkpoint1,5\" 50 0 0 0 0 0 1\n"
              "object \"checkpoint2,5\" 90 0 0 0 0 0 1\n");
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"R(GetCheckpointTime())", "0 0 0"},
        {"R(GetCheckpointTime2())", "100"},
        {"R(GetEliminationTime())", "0 35 0"},
        {"R(GetEliminationTime2())", "35"},
        {"R(GetCPMedalTimes())", "0 3 6"},
        {"R(GetEnemiesCount(), GetCPCount())", "2 2"},
        {"R(IsEnemyDistance())", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }

    // Track points round a square: the player stands nearest point 0, the start line nearest 1.
    CPLine nodes[4];
    const D3DXVECTOR3 centres[4] = {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}};
    // Closes the square both ways: next is i+1 and previous i+3, modulo 4, so node 0's previous is
    // node 3.
    for (int i = 0; i < 4; ++i) {
        nodes[i].centre = centres[i];
        nodes[i].next = &nodes[(i + 1) % 4];
        nodes[i].previous = &nodes[(i + 3) % 4];
    }
    m_level->GetProgress().BuildLineList(&nodes[0], false, m_level->GetPlayerCar(), D3DXVECTOR3(38, 2, 0),
                                         m_level->GetComputerCars());
    EXPECT_EQ(RunLine("R(GetLinesInfo())"), "0 4");
    EXPECT_EQ(RunLine("R(GetPlayerLinesInfo())"), "0 1");

    // A second level with one enemy off at (60, 70) shows that the distance check, elimination
    // time and medal times follow the level loaded.
    LoadLevel("level9", "object player 0 0 0 0 0 0 1\nobject enemy1 60 70 0 0 0 0 1\n");
    EXPECT_EQ(RunLine("R(IsEnemyDistance(), GetEliminationTime2(), GetCPMedalTimes())"), "false 30 0 4 8");
}

}
