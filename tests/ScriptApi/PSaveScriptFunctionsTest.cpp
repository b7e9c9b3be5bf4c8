#include <filesystem>
#include <string>

#include "GameScriptTestSupport.h"
#include "Level/Race/PSaveGames.h"
#include "Support/SaveFixtures.h"

namespace {

using gamescripttest::GameScriptFixture;
using namespace savefixtures;

class PSaveScriptFunctions : public GameScriptFixture {
protected:
    void SetUp() override {
        GameScriptFixture::SetUp();
        CPSaveGames::SetClock([] { return At(9, 30, 0); });
    }
    void TearDown() override {
        CPSaveGames::SetClock(nullptr);
        GameScriptFixture::TearDown();
    }
};

// Three names whatever the slots hold; a save made, renamed, listed, loaded and emptied by the
// scripts; other names left alone.
TEST_F(PSaveScriptFunctions, SlotsFromTheScripts) {
    const char* const listing = "local n, names = GetSaves('extra') R(n, names[1], names[2], names[3], table.getn(names))";
    EXPECT_EQ(RunLine(listing), "3    3");

    WriteFile("DATA/Saves/save2.sav", Save("Old", "bmw", At(8, 0, 0), 1, 2));
    WriteFile("data/saves/save1.sav", Save("Cut", "bmw", At(8, 0, 0), 1, 2).substr(0, 20));
    RunLine("SetProfileName('Ann') SetPlayerName('uaz') SaveGame()");
    EXPECT_EQ(RunLine(listing), "3 Ann  Old 3") << "the damaged slot 1 lists no name";

    RunLine("LoadGame('SAVE2.SAV')");
    EXPECT_EQ(m_gameData->GetProfileName(), "Old");
    EXPECT_EQ(m_gameData->GetProfileSlot(), 2);
    RunLine("NewPlayer('volk')");
    EXPECT_EQ(m_gameData->GetPlayerName(), "volk");
    EXPECT_EQ(RunLine(listing), "3 Old  Old 3") << "NewPlayer writes slot 0";

    WriteFile("config.cfg", "mouse=1\n");
    RunLine("DeleteSave('..\\\\..\\\\config.cfg') DeleteSave('save0.sav') LoadGame('..\\\\config.cfg') LoadGame()");
    EXPECT_EQ(m_temp.Read("config.cfg"), "mouse=1\n");
    EXPECT_EQ(RunLine(listing), "3   Old 3");
    EXPECT_EQ(m_gameData->GetProfileName(), "Old");
}

// GetSaves tells each slot's state as the game saves by it; LoadGame answers false for a damaged
// save and leaves the profile; SaveGame() passes a damaged slot by, SaveGame(name) writes the
// slot named, damaged or not, and answers false for a name outside the slots.
TEST_F(PSaveScriptFunctions, DamagedSlotsAreToldAndReplacedOnlyWhenNamed) {
    const char* const states = "local n, names, states = GetSaves() R(names[1], names[2], names[3], states[1], states[2], states[3])";
    EXPECT_EQ(RunLine(states), "   free free free");
    const std::string old = Save("Old", "bmw", At(8, 0, 0), 1, 2);
    WriteFile("Data/Saves/save0.sav", old.substr(0, old.size() - 1));
    WriteFile("Data/Saves/save1.sav", "");
    WriteFile("Data/Saves/save2.sav", old);
    EXPECT_EQ(RunLine(states), "  Old damaged free saved");

    RunLine("SetProfileName('Ann')");
    EXPECT_EQ(RunLine("local r = {LoadGame('save0.sav')} R(table.getn(r), r[1])"), "1 false");
    EXPECT_EQ(m_gameData->GetProfileName(), "Ann");
    EXPECT_EQ(RunLine("local r = {LoadGame('save2.sav')} R(table.getn(r))"), "0");
    EXPECT_EQ(m_gameData->GetProfileName(), "Old");

    RunLine("SetProfileName('Ann')");
    EXPECT_EQ(RunLine("local r = {SaveGame()} R(table.getn(r))"), "0");
    EXPECT_EQ(RunLine(states), " Ann Old damaged saved saved") << "into the free slot 1";
    RunLine("SetProfileName('Bob')");
    EXPECT_EQ(RunLine("local r = {SaveGame()} R(table.getn(r))"), "0");
    EXPECT_EQ(RunLine(states), " Bob Old damaged saved saved") << "the oldest whole save, not the damaged one";
    EXPECT_EQ(RunLine("local r = {SaveGame('Save0.sav')} R(table.getn(r))"), "0");
    EXPECT_EQ(RunLine(states), "Bob Bob Old saved saved saved");
    EXPECT_EQ(m_gameData->GetProfileSlot(), 0);
    EXPECT_EQ(RunLine("local r = {SaveGame('..\\config.cfg')} R(table.getn(r), r[1])"), "1 false");
    EXPECT_FALSE(std::filesystem::exists(m_temp.Host("config.cfg")));
}

// SaveGame gives nothing back when the profile was written, and false when it could not be (a
// file where the save folder should be), which a script that ignores results never notices.
TEST_F(PSaveScriptFunctions, SaveGameReportsOnlyAFailure) {
    const char* const save = "SetProfileName('Ann') local r = {SaveGame()} R(table.getn(r), r[1])";
    EXPECT_EQ(RunLine(save), "0 nil");
    EXPECT_EQ(m_gameData->GetProfileSlot(), 0);
    std::filesystem::remove_all(m_temp.Host("Data/Saves"));
    WriteFile("Data/Saves", "not a folder");
    EXPECT_EQ(RunLine(save), "1 false");
    EXPECT_EQ(RunLine("SaveGame() R('ran on')"), "ran on");
}

}
