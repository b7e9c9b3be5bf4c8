/*
 * Tests CPGameData's loaders and bookkeeping: the strings table, career and profile resets,
 * mission item and enemy source files, car setup pricing, computer positions, the bonus list, the
 * player and coefficient files, and the scrambled scores file. The fixture points resolved data
 * paths at a fresh temporary directory and routes log lines into a vector, so tests can write
 * input files and count warnings. gtest builds the fixture before SetUp runs, so m_data is
 * constructed before the path root is set and must not read files in its constructor for these
 * tests to see their own files. TearDown undoes both redirections.
 */
#include "Level/Data/PGameData.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Core/Base/PScrambler.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Level/Race/PLevel.h"
#include "Platform/System/PathResolver.h"
#include "Support/TempDir.h"

namespace {

class PGameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_temp.Path());
        // The lambda captures this, so the old sink is kept and put back in TearDown; otherwise
        // later log lines would go to a destroyed fixture.
        m_previousSink = GetLog()->SetSink([this](int, const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        GetLog()->SetSink(m_previousSink);
        SetPathRoot("");
    }

    // Declared before m_data, so the directory exists when the data object is built and outlives
    // it.
    CTempDir m_temp{"qr-gamedata"};
    CPGameData m_data;
    std::vector<std::string> m_log;
    CPLog::Sink m_previousSink;
};

// Every string field gets its own value and the count is 3, so a copy that skips a field, or a
// price that misses a part, shows up in a comparison.
CPCarSetup DistinctSetup() {
    CPCarSetup setup;
    setup.weapon1 = "w1";
    setup.weapon2 = "w2";
    setup.weapon3 = "w3";
    setup.equipment1 = "e1";
    setup.equipment2 = "e2";
    setup.bumper = "bumper";
    setup.engine = "engine";
    setup.armour = "armour";
    setup.superWeapon = "super";
    setup.superWeaponCount = 3;
    setup.mine = "mine";
    return setup;
}

// Each entry holds a name and a lower and an upper cumulative bound, as the mission tests show;
// the helper only turns a braced list into a vector that EXPECT_EQ can compare.
std::vector<CPChanceEntry> Chances(std::initializer_list<CPChanceEntry> entries) {
    return entries;
}

// Lowest byte first, so Le32(3) is the bytes 03 00 00 00 and Le32(999) is E7 03 00 00.
std::string Le32(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// Six tables of seven unset records at 999 minutes, 20 zeroed round times and an empty shop are
// the state before any file is loaded.
TEST_F(PGameDataTest, StartsWithTheCareerDefaults) {
    EXPECT_EQ(CPGameData::GetInstance(), &m_data);
    ASSERT_EQ(m_data.GetRecordTables().size(), 6u);
    for (const auto& table : m_data.GetRecordTables()) {
        ASSERT_EQ(table.size(), 7u);
        for (const CPScoreRecord& record : table) {
            EXPECT_EQ(record.name, "");
            EXPECT_EQ(record.minutes, 999);
            EXPECT_EQ(record.seconds, 0);
            EXPECT_EQ(record.hundredths, 0);
        }
    }
    CPRoundTimes& times = m_data.GetRoundTimes();
    EXPECT_EQ(times.roundCounter, 1);
    EXPECT_EQ(times.roundTimes, std::vector<float>(20, 0.0f));
    EXPECT_EQ(times.progressTotal, -1);
    EXPECT_EQ(m_data.GetProfileSlot(), -1);
    EXPECT_EQ(m_data.GetRacesPassed(), 1);
    EXPECT_EQ(m_data.GetCurrentMission(), 1);
    // Scripts read c2 and c4 before any difficulty is chosen.
    EXPECT_EQ(m_data.GetCoefficients().c2, 1.0f);
    EXPECT_EQ(m_data.GetCoefficients().c4, 1.0f);
    EXPECT_EQ(m_data.GetWeapons().Find("w1"), nullptr);
    EXPECT_TRUE(m_data.GetPresetSetups().empty());
    EXPECT_EQ(CPGameData::GetSetupPrice(DistinctSetup()), 0.0f);
}

// The instance pointer lives only as long as the object; with no instance, pricing a setup finds
// no catalogue and gives 0.
TEST(PGameData, InstanceIsClearedWithTheObject) {
    {
        CPGameData data;
        EXPECT_EQ(CPGameData::GetInstance(), &data);
    }
    EXPECT_EQ(CPGameData::GetInstance(), nullptr);
    EXPECT_EQ(CPGameData::GetSetupPrice(DistinctSetup()), 0.0f);
}

TEST_F(PGameDataTest, StringsFileMapsKeysToTexts) {
    // The key and the text are split at the first '~', surrounding quotes are dropped so a '~'
    // inside them stays, spaces and a trailing CR are trimmed, a line without '~' becomes a key
    // with empty text, a later duplicate wins, and a line starting with // is skipped.
    m_temp.Write("Data/Strings.txt",
                 "plain~Hello there\n"
                 "trailing~\n"
                 "~leading\n"
                 "quoted~\"a~b\"\n"
                 "dup~first\n"
                 "dup~second\n"
                 "no separator\n"
                 "// commented~out\n"
                 "  padded  ~  text  \r\n");
    m_data.LoadStrings();
    const struct { const char* key; const char* want; } cases[] = {
        {"plain", "Hello there"}, {"trailing", ""}, {"", "leading"}, {"quoted", "a~b"},
        {"dup", "second"},        {"no separator", ""}, {"padded", "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(m_data.GetString(c.key), c.want);
    }
    EXPECT_EQ(m_data.GetString("missing"), "");
    // None of the odd lines produces a warning.
    EXPECT_TRUE(m_log.empty());
}

TEST_F(PGameDataTest, StringsLoadResetsTheCareerValuesEvenWithoutAFile) {
    for (bool hasFile : {true, false}) {
        SCOPED_TRACE(hasFile);
        // A local object per pass starts each pass from a fresh career.
        CPGameData data;
        if (hasFile)
            m_temp.Write("Data/strings.txt", "k~v\n");
        else
            std::filesystem::remove(m_temp.Host("Data/strings.txt"));
        // Every level from 1 to 18 gets non-default values so the reset of each one can be
        // checked.
        for (int level = 1; level <= 18; ++level) {
            data.SetLevelMedal(level, 0);
            CPLevelRecord* record = data.GetLevelRecord(level);
            record->bestTime = 61.5f;
            record->secondValue = 9;
            record->carName = "audi_tt";
            record->path.resize(2);
        }
        data.SetKillCount(12);
        data.SetGameMode(2);
        data.SetSingleRace(0);

        data.LoadStrings();
        for (int level = 1; level <= 18; ++level) {
            EXPECT_EQ(data.GetLevelMedal(level), 4);
            const CPLevelRecord* record = data.GetLevelRecord(level);
            EXPECT_EQ(record->bestTime, 0.0f);
            EXPECT_EQ(record->secondValue, 4);
            EXPECT_EQ(record->carName, "");
            EXPECT_EQ(record->path.size(), 2u);   // the path is not part of the reset
        }
        EXPECT_EQ(data.GetKillCount(), 0);
        EXPECT_EQ(data.GetGameMode(), 1);
        EXPECT_EQ(data.GetSingleRace(), 1);
        EXPECT_EQ(data.GetString("k"), hasFile ? "v" : "");
    }
    // Only the pass without a file logs.
    EXPECT_EQ(m_log.size(), 1u);   // the missing file
}

// A new profile clears the mission, game mode, slot, points, medals and records, and stores the
// given name, yet the number of races passed stays 5.
TEST_F(PGameDataTest, ResetProfileStartsANewCareerButKeepsTheRest) {
    m_data.SetCurrentMission(9);
    m_data.SetGameMode(2);
    m_data.SetProfileSlot(2);
    m_data.SetPoints(700);
    m_data.SetRacesPassed(5);
    m_data.SetLevelMedal(18, 0);
    m_data.GetLevelRecord(18)->bestTime = 80.0f;
    m_data.GetLevelRecord(18)->carName = "bmw";
    m_data.ResetProfile("Vera");
    EXPECT_EQ(m_data.GetCurrentMission(), 1);
    EXPECT_EQ(m_data.GetGameMode(), 1);
    EXPECT_EQ(m_data.GetProfileSlot(), -1);
    EXPECT_EQ(m_data.GetPoints(), 0);
    EXPECT_EQ(m_data.GetRacesPassed(), 5);
    EXPECT_EQ(m_data.GetLevelMedal(18), 4);
    EXPECT_EQ(m_data.GetLevelRecord(18)->bestTime, 0.0f);
    EXPECT_EQ(m_data.GetLevelRecord(18)->carName, "");
    EXPECT_EQ(m_data.GetProfileName(), "Vera");
    // Level numbers outside 1 to 18 have no medal or record.
    EXPECT_EQ(m_data.GetLevelRecord(0), nullptr);
    EXPECT_EQ(m_data.GetLevelRecord(19), nullptr);
    // Setting a medal outside 1 to 18 is ignored, so reading it still gives the default 4.
    m_data.SetLevelMedal(0, 1);
    EXPECT_EQ(m_data.GetLevelMedal(0), 4);
}

// A CPLevel with two named source points, "left" at (1,2,3) and "right" at (4,5,6), that the
// mission loader resolves names against.
class PGameDataMissionTest : public PGameDataTest {
protected:
    void SetUp() override {
        PGameDataTest::SetUp();
        m_level.SetSourcePoint("left", D3DXVECTOR3(1, 2, 3));
        m_level.SetSourcePoint("right", D3DXVECTOR3(4, 5, 6));
    }
    CPLevel m_level;
};

// Item lines hold a value, three integers, a chance list, a bonus chance and a bonus list; lines
// after "sources" hold a point name, a key, a side flag, a value and a chance list. Weights become
// cumulative bounds: "a,30;b,70" gives a from 0 to 30 and b from 30 to 100.
TEST_F(PGameDataMissionTest, ReadsItemsAndSourcesWithCumulativeChanceBounds) {
    m_temp.Write("Data/Levels/mission1.txt",
                 "1.5 1 2 3 a,30;b,70 25 money,50;armor,50\n"
                 "2 4 5 6 c,100 0 x,10\n"
                 "sources\n"
                 "left east 1 0.5 a,30;b,70\n"
                 "right east 0 2.5 c,100\n"
                 "ghost west 7 1 a,10\n");
    // The name is looked up under Data/Levels.
    m_data.LoadMissionInfo("mission1.txt");

    const auto& items = m_data.GetMissionItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].value, 1.5f);
    EXPECT_EQ(items[0].number1, 1);
    EXPECT_EQ(items[0].number2, 2);
    EXPECT_EQ(items[0].number3, 3);
    EXPECT_EQ(items[0].typeList, Chances({{"a", 0, 30}, {"b", 30, 100}}));
    EXPECT_EQ(items[0].bonusChance, 25);
    EXPECT_EQ(items[0].bonusList, Chances({{"money", 0, 50}, {"armor", 50, 100}}));
    EXPECT_EQ(items[1].typeList, Chances({{"c", 0, 100}}));

    // Two lines under one key keep their file order.
    const std::vector<CPEnemySource>* east = m_data.GetEnemySources("east");
    ASSERT_NE(east, nullptr);
    ASSERT_EQ(east->size(), 2u);
    EXPECT_EQ((*east)[0].position, D3DXVECTOR3(1, 2, 3));
    EXPECT_TRUE((*east)[0].side);
    EXPECT_EQ((*east)[0].value, 0.5f);
    EXPECT_EQ((*east)[0].typeList, Chances({{"a", 0, 30}, {"b", 30, 100}}));
    EXPECT_EQ((*east)[1].position, D3DXVECTOR3(4, 5, 6));
    EXPECT_FALSE((*east)[1].side);

    // An unknown source name is placed at the origin and leaves the level's own map alone.
    const std::vector<CPEnemySource>* west = m_data.GetEnemySources("west");
    ASSERT_NE(west, nullptr);
    ASSERT_EQ(west->size(), 1u);
    EXPECT_EQ((*west)[0].position, D3DXVECTOR3(0, 0, 0));
    EXPECT_TRUE((*west)[0].side);   // anything but "0"
    EXPECT_EQ(m_level.GetSourcePoints().size(), 2u);
    // The only warning is the unknown point name.
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("ghost"), std::string::npos);
}

// Loading a second file replaces both the items and the sources, so the "east" sources of the
// first file are gone; with no "sources" line every line, even a source-like one, is read as an
// item.
TEST_F(PGameDataMissionTest, EveryLineIsAnItemWithoutASourcesLine) {
    m_temp.Write("Data/Levels/first.txt", "1 1 1 1 a,1 1 b,1\nsources\nleft east 1 1 a,1\n");
    m_temp.Write("Data/Levels/second.txt", "1 2 3 4 a,1 5 b,1\nleft east 1 1 a,1\n7\n");
    m_data.LoadMissionInfo("first.txt");
    ASSERT_NE(m_data.GetEnemySources("east"), nullptr);

    m_data.LoadMissionInfo("second.txt");
    const auto& items = m_data.GetMissionItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].number1, 0);             // "left" is no number
    EXPECT_EQ(items[1].number2, 1);
    EXPECT_EQ(items[2].value, 7.0f);            // a short line: the missing fields are empty
    EXPECT_TRUE(items[2].typeList.empty());
    EXPECT_EQ(m_data.GetEnemySources("east"), nullptr);
    EXPECT_EQ(m_log.size(), 2u);                // the two short lines
}

// A missing file clears the items but leaves the sources of the previous file in place.
TEST_F(PGameDataMissionTest, MissingFileEmptiesOnlyTheItems) {
    m_temp.Write("Data/Levels/first.txt", "1 1 1 1 a,1 1 b,1\nsources\nleft east 1 1 a,1\n");
    m_data.LoadMissionInfo("first.txt");
    m_data.LoadMissionInfo("absent.txt");
    EXPECT_TRUE(m_data.GetMissionItems().empty());
    ASSERT_NE(m_data.GetEnemySources("east"), nullptr);
    EXPECT_EQ(m_data.GetEnemySources("east")->size(), 1u);
}

// With no level object, no name can be resolved, and the two sources cost a single warning, not
// one each.
TEST_F(PGameDataTest, MissionWithoutALevelPlacesEverySourceAtTheOrigin) {
    ASSERT_EQ(CPLevel::GetInstance(), nullptr);
    m_temp.Write("Data/Levels/m.txt", "1 1 1 1 a,1 1 b,1\nsources\nleft east 1 1 a,1\nright east 0 1 a,1\n");
    m_data.LoadMissionInfo("m.txt");
    EXPECT_EQ(m_data.GetMissionItems().size(), 1u);
    const std::vector<CPEnemySource>* east = m_data.GetEnemySources("east");
    ASSERT_NE(east, nullptr);
    ASSERT_EQ(east->size(), 2u);
    EXPECT_EQ((*east)[0].position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ((*east)[1].position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(m_log.size(), 1u);
}

// Committing copies the shop setup into the bought setup and leaves the shop setup as it was.
TEST_F(PGameDataTest, CommitCopiesEveryFieldOfTheShopSetup) {
    m_data.SetShopCarSetup(DistinctSetup());
    m_data.CommitCarSetup();
    EXPECT_EQ(m_data.GetBoughtCarSetup(), DistinctSetup());
    EXPECT_EQ(m_data.GetShopCarSetup(), DistinctSetup());
}

// Each slot is priced from the catalogue of its own kind and the super weapon price is multiplied
// by the count: 1+2+4+8+16+32+64+128+256 = 511, plus 3 × 512 gives 2047.
TEST_F(PGameDataTest, SetupPriceSumsEachPartFromItsOwnCatalogue) {
    // Powers of two, so each part shows whether it was counted, and counted once.
    auto item = [](auto record, const char* name, int price) {
        record.name = name;
        record.price = price;
        return record;
    };
    m_data.GetWeapons().Add(item(CPWeaponInfo{}, "w1", 1));
    m_data.GetWeapons().Add(item(CPWeaponInfo{}, "w2", 2));
    m_data.GetWeapons().Add(item(CPWeaponInfo{}, "w3", 4));
    m_data.GetEquipment().Add(item(CPEquipmentInfo{}, "e1", 8));
    m_data.GetEquipment().Add(item(CPEquipmentInfo{}, "e2", 16));
    m_data.GetArmours().Add(item(CPArmorInfo{}, "armour", 32));
    m_data.GetBumpers().Add(item(CPBumperInfo{}, "bumper", 64));
    m_data.GetEngines().Add(item(CPEngineInfo{}, "engine", 128));
    m_data.GetMines().Add(item(CPMineInfo{}, "mine", 256));
    m_data.GetSuperWeapons().Add(item(CPSuperWeaponInfo{}, "super", 512));

    CPCarSetup setup = DistinctSetup();
    EXPECT_EQ(CPGameData::GetSetupPrice(setup), 511.0f + 3 * 512.0f);

    // Dropping w2 removes 2, a mine named after a weapon is not found among the mines and removes
    // 256, and a count of 0 removes the super weapon: 511 − 2 − 256 = 253.
    setup.weapon2 = "";          // empty slot
    setup.mine = "w1";           // a weapon's name is no mine
    setup.superWeaponCount = 0;
    EXPECT_EQ(CPGameData::GetSetupPrice(setup), 511.0f - 2 - 256);
    EXPECT_EQ(CPGameData::GetSetupPrice(CPCarSetup{}), 0.0f);
}

// Positions are kept in a map keyed by string, so a second set for "0" replaces the first and
// iteration follows key order, not insertion order.
TEST_F(PGameDataTest, ComputerPositionsAreReplacedAndWalkedInKeyOrder) {
    for (const char* key : {"3", "0", "4", "1"})
        m_data.SetAIPosition(key, 1.0f, 2.0f);
    m_data.SetAIPosition("0", 5.0f, 6.0f);
    std::vector<std::string> keys;
    for (const auto& [key, position] : m_data.GetAIPositions())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"0", "1", "3", "4"}));
    EXPECT_EQ(m_data.GetAIPositions().at("0").x, 5.0f);
    EXPECT_EQ(m_data.GetAIPositions().at("0").y, 6.0f);
}

// Each bonus entry holds a reference: one local reference plus two entries makes 3. EraseBonus
// removes the first matching entry, leaving the one numbered 4, and lowers the bonus counter on
// every call, even for an object not in the list.
TEST_F(PGameDataTest, ClearResetsRaceFiguresAndReleasesTheBonusList) {
    CPRef<CPGameObject> pickUp = new CPGameObject("glow");
    CPRef<CPGameObject> stranger = new CPGameObject("other");
    m_data.AddBonus(pickUp, 3);
    m_data.AddBonus(pickUp, 4);
    EXPECT_EQ(pickUp->GetRefCount(), 3);
    m_data.EraseBonus(pickUp.Get());
    m_data.EraseBonus(stranger.Get());   // not listed: the counter still falls
    ASSERT_EQ(m_data.GetBonusList().size(), 1u);
    EXPECT_EQ(m_data.GetBonusList().front().number, 4);
    EXPECT_EQ(m_data.GetBonusCount(), 0);

    m_data.AddBonus(stranger, 1);
    m_data.GetRoundTimes().roundCounter = 3;
    m_data.GetRoundTimes().roundTimes.push_back(9.0f);
    m_data.GetCarRoundTimes("2").progressTotal = 40;
    m_data.SetAIPosition("2", 1.0f, 1.0f);
    // Clear releases the bonus references, restores 20 round times and the counter 1, and empties
    // the position and per-car time maps.
    m_data.Clear();

    EXPECT_TRUE(m_data.GetBonusList().empty());
    EXPECT_EQ(m_data.GetBonusCount(), 0);
    EXPECT_EQ(pickUp->GetRefCount(), 1);
    EXPECT_EQ(m_data.GetRoundTimes().roundCounter, 1);
    EXPECT_EQ(m_data.GetRoundTimes().roundTimes.size(), 20u);
    EXPECT_TRUE(m_data.GetAIPositions().empty());
    EXPECT_TRUE(m_data.GetAllCarRoundTimes().empty());
    // Asking for an unknown car's times creates an entry with progressTotal −1.
    EXPECT_EQ(m_data.GetCarRoundTimes("2").progressTotal, -1);   // created fresh
    pickUp = nullptr;
    stranger = nullptr;
    CollectGarbage();
}

// The lines of player.dat are, in order, weapon1, weapon2, weapon3, mine, armour, bumper, engine,
// super weapon, super weapon count, equipment1 and equipment2; a whole line "none" leaves that
// field empty and lines past the end of a short file leave fields at their defaults.
TEST_F(PGameDataTest, PlayerFileGivesTheStartingSetup) {
    CPCarSetup full;
    full.weapon1 = "gun";
    full.weapon2 = "rocket";
    full.weapon3 = "plasma";
    full.armour = "plates";
    full.bumper = "ram";
    full.engine = "v8";
    full.superWeapon = "nuke";
    full.equipment1 = "radar";
    full.equipment2 = "nitro";
    CPCarSetup weaponsOnly;
    weaponsOnly.weapon1 = "gun";
    weaponsOnly.weapon2 = "none gun";   // only the whole line "none" is special
    const struct { const char* name; const char* text; CPCarSetup want; } cases[] = {
        {"none on the mine and count lines", "gun\nrocket\nplasma\nnone\nplates\nram\nv8\nnuke\nnone\nradar\nnitro\n", full},
        {"short file", "gun\nnone gun\nnone\n", weaponsOnly},
        {"missing file", nullptr, CPCarSetup{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed on every pass so the missing-file case really has no file, whatever the previous
        // pass wrote.
        std::filesystem::remove(m_temp.Host("DATA/player.dat"));
        if (c.text)
            m_temp.Write("DATA/player.dat", c.text);
        m_data.SetShopCarSetup(DistinctSetup());
        m_data.InitPlayer();
        EXPECT_EQ(m_data.GetShopCarSetup(), c.want);
        EXPECT_EQ(m_data.GetBoughtCarSetup(), c.want);
    }
    // The count line "2x" still gives 2, and the fourth line lands in the mine field.
    m_temp.Write("DATA/player.dat", "a\nb\nc\nd\ne\nf\ng\nh\n2x\ni\nj\n");
    m_data.InitPlayer();
    EXPECT_EQ(m_data.GetBoughtCarSetup().superWeaponCount, 2);
    EXPECT_EQ(m_data.GetBoughtCarSetup().mine, "d");
}

// Tests change the global g_camSpeed; its value at construction is put back before the base
// TearDown so later tests see it unchanged.
class PGameDataDifficultyTest : public PGameDataTest {
protected:
    void TearDown() override {
        g_camSpeed = m_savedCamSpeed;
        PGameDataTest::TearDown();
    }
    int m_savedCamSpeed = g_camSpeed;
};

// The four file lines go to c1, c3, c2 and c4 in that order; only with cam speed 2 and the
// difficult flag set is the file ignored and every coefficient set to 1.
TEST_F(PGameDataDifficultyTest, CoefficientLinesFillC1C3C2C4) {
    m_temp.Write("DATA/coeff.dat", "1.2\n1.5\n0.8\n2.0\n");
    const struct { int camSpeed; bool isDifficult; float c1, c2, c3, c4; } cases[] = {
        {0, false, 1.2f, 0.8f, 1.5f, 2.0f},
        {0, true, 1.2f, 0.8f, 1.5f, 2.0f},
        {2, false, 1.2f, 0.8f, 1.5f, 2.0f},
        {2, true, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cam_speed " << c.camSpeed << " flag " << c.isDifficult);
        CPGameData data;
        g_camSpeed = c.camSpeed;
        data.SetDifficultFlag(c.isDifficult);
        // The text is 8 bytes long; filling every coefficient with 3 first shows which ones
        // SetDifficult then overwrites.
        data.ReadCoefficients("3\n3\n3\n3\n", 8);   // something other than the expected values
        data.SetDifficult();
        EXPECT_EQ(data.GetCoefficients().c1, c.c1);
        EXPECT_EQ(data.GetCoefficients().c2, c.c2);
        EXPECT_EQ(data.GetCoefficients().c3, c.c3);
        EXPECT_EQ(data.GetCoefficients().c4, c.c4);
    }
}

// With no file all four values stay; a two-line file replaces only c1 and c3. Each of the two
// calls logs once.
TEST_F(PGameDataDifficultyTest, UnreadableOrShortFileKeepsTheCoefficients) {
    g_camSpeed = 0;
    m_data.ReadCoefficients("3\n4\n5\n6\n", 8);
    m_data.SetDifficult();   // no file
    EXPECT_EQ(m_data.GetCoefficients().c1, 3.0f);
    EXPECT_EQ(m_data.GetCoefficients().c4, 6.0f);

    m_temp.Write("DATA/coeff.dat", "1.2\n1.5\n");
    m_data.SetDifficult();
    EXPECT_EQ(m_data.GetCoefficients().c1, 1.2f);
    EXPECT_EQ(m_data.GetCoefficients().c3, 1.5f);
    EXPECT_EQ(m_data.GetCoefficients().c2, 5.0f);
    EXPECT_EQ(m_data.GetCoefficients().c4, 6.0f);
    EXPECT_EQ(m_log.size(), 2u);
}

// Each record is written as its 0-based table index, the name length, the name bytes, then
// minutes, seconds and hundredths, all 32-bit little-endian; empty tables write nothing, so the
// empty-named record of table 6 starts with index 5 and length 0.
TEST_F(PGameDataTest, ScoresFileHoldsEveryRecordScrambled) {
    ASSERT_TRUE(m_data.SetRecordTable(1, {{"Ann", 1, 2, 3}}));
    for (int table = 2; table <= 5; ++table)
        ASSERT_TRUE(m_data.SetRecordTable(table, {}));
    ASSERT_TRUE(m_data.SetRecordTable(6, {{"", 999, 0, 0}}));
    ASSERT_TRUE(m_data.SaveScores());

    std::string want = Le32(0) + Le32(3) + "Ann" + Le32(1) + Le32(2) + Le32(3) +   //
                       Le32(5) + Le32(0) + Le32(999) + Le32(0) + Le32(0);
    std::string onDisk = m_temp.Read("Data/scores.dat");
    ASSERT_EQ(onDisk.size(), want.size());
    // The bytes on disk differ from the plain layout until UnscrambleBuffer is applied.
    EXPECT_NE(onDisk, want);
    UnscrambleBuffer(onDisk.data(), onDisk.size());
    EXPECT_EQ(onDisk, want);
}

// Six full tables of seven empty-named records give 42 entries of 4+4+0+12 = 20 bytes, 840 in all,
// and saving twice gives the same bytes.
TEST_F(PGameDataTest, FullTablesSaveAsFortyTwoEntriesAndTwiceTheSame) {
    ASSERT_TRUE(m_data.SaveScores());
    std::string first = m_temp.Read("Data/scores.dat");
    ASSERT_TRUE(m_data.SaveScores());
    EXPECT_EQ(m_temp.Read("Data/scores.dat"), first);
    EXPECT_EQ(first.size(), 42u * 20u);

    UnscrambleBuffer(first.data(), first.size());
    CPScoreTables tables;
    ASSERT_TRUE(ReadScoreTables(first.data(), first.size(), tables));
    ASSERT_EQ(tables.size(), 6u);
    for (const auto& table : tables) {
        ASSERT_EQ(table.size(), 7u);
        EXPECT_EQ(table[6].minutes, 999);
    }
}

TEST_F(PGameDataTest, FailedScoresWriteLeavesTheOldFileWhole) {
    m_temp.Write("Data/scores.dat", "old records");
    // A file-size limit below the new file makes the write fail half way.
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool isSaved = m_data.SaveScores();
    // The limit and the handler are restored straight after the call, before any assertion that
    // could end the test early with them still in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(isSaved);
    EXPECT_EQ(m_temp.Read("Data/scores.dat"), "old records");
    // After the failure the directory holds only the old file, with no leftover partial file
    // beside it.
    EXPECT_EQ(m_temp.Names("Data"), std::vector<std::string>{"scores.dat"});
}

std::vector<CPScoreRecord> RecordTable() {
    // Out of order on purpose: a full table is sorted before the entry is placed.
    return {{"r3", 1, 20, 0}, {"r1", 1, 0, 0}, {"r7", 2, 0, 0}, {"r5", 1, 40, 0},
            {"r2", 1, 10, 0}, {"r6", 1, 50, 0}, {"r4", 1, 30, 0}};
}

// The names of the records, in order, separated by spaces.
std::string Names(const std::vector<CPScoreRecord>& records) {
    std::string names;
    for (const CPScoreRecord& record : records)
        names += (names.empty() ? "" : " ") + record.name;
    return names;
}

// A full table is sorted, the entry goes before the first record strictly slower than it and the
// last record falls out. An entry equal to r5 at 1:40.00 goes after r5; 1:39.99 goes before it. An
// entry no faster than the seventh is refused, yet the table is still left sorted.
TEST_F(PGameDataTest, RecordEntersAFullTableBeforeTheFirstStrictlySlowerRecord) {
    const char* sorted = "r1 r2 r3 r4 r5 r6 r7";
    const struct { const char* name; CPScoreRecord entry; bool wantEntered; const char* want; } cases[] = {
        {"equal to the fifth", {"new", 1, 40, 0}, true, "r1 r2 r3 r4 r5 new r6"},
        {"one hundredth slower than the fifth", {"new", 1, 40, 1}, true, "r1 r2 r3 r4 r5 new r6"},
        {"seconds before hundredths", {"new", 1, 39, 99}, true, "r1 r2 r3 r4 new r5 r6"},
        {"fastest", {"new", 0, 59, 99}, true, "new r1 r2 r3 r4 r5 r6"},
        {"equal to the slowest", {"new", 2, 0, 0}, false, sorted},
        {"slower than all", {"new", 2, 0, 1}, false, sorted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_data.SetRecordTable(4, RecordTable()));
        EXPECT_EQ(m_data.CheckPlayerRecords(4, c.entry), c.wantEntered);
        EXPECT_EQ(Names(*m_data.GetRecordTable(4)), c.want);
    }

    // A fresh table holds seven unset records at 999 minutes: any real time goes first.
    EXPECT_TRUE(m_data.CheckPlayerRecords(2, {"me", 3, 0, 0}));
    EXPECT_EQ(m_data.GetRecordTable(2)->front().name, "me");
    EXPECT_EQ(m_data.GetRecordTable(2)->size(), 7u);
}

// A table with fewer than seven records takes the entry at its end without sorting, so "slow"
// follows "b a". Table numbers outside 1 to 6 return false, have no table, and change none of the
// six tables.
TEST_F(PGameDataTest, ShortTableAppendsAndBadTableNumbersChangeNothing) {
    ASSERT_TRUE(m_data.SetRecordTable(6, {{"b", 2, 0, 0}, {"a", 1, 0, 0}}));
    EXPECT_TRUE(m_data.CheckPlayerRecords(6, {"slow", 9, 0, 0}));
    EXPECT_EQ(Names(*m_data.GetRecordTable(6)), "b a slow");

    const CPScoreTables before = m_data.GetRecordTables();
    for (int table : {0, 7, -1}) {
        SCOPED_TRACE(table);
        EXPECT_FALSE(m_data.CheckPlayerRecords(table, {"x", 0, 0, 0}));
        EXPECT_EQ(m_data.GetRecordTable(table), nullptr);
    }
    for (std::size_t t = 0; t < before.size(); ++t)
        EXPECT_EQ(Names(m_data.GetRecordTables()[t]), Names(before[t]));
}

}
