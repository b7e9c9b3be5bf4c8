#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "GameScriptTestSupport.h"
#include "Level/Race/PSaveGames.h"
#include "Support/FileFaults.h"
#include "Support/SaveFixtures.h"

namespace {

using gamescripttest::GameScriptFixture;
using namespace filefaults;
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
    EXPECT_EQ(RunLine("local r = {SaveGame('..\\config.cfg')} R(table.getn(r), r[1], r[2])"), "2 false name");
    EXPECT_FALSE(std::filesystem::exists(m_temp.Host("config.cfg")));
}

// SaveGame gives nothing back when the profile was written; when it was not, false and the
// reason, which a script that ignores results never notices. A failed write binds no slot: once
// the fault is gone, the next SaveGame() finds a slot again.
TEST_F(PSaveScriptFunctions, SaveGameReportsAFailureWithItsReasonAndBindsNothing) {
    const char* const save = "local r = {SaveGame()} R(table.getn(r), r[1], r[2])";
    // A save of more than the file-size limit below, and a script file of less.
    RunLine("SetProfileName('Ann') SetPlayerName(string.rep('x', 300))");
    const struct {
        const char* name;
        bool isFileAtTheFolder;
        const char* want;
    } cases[] = {
        {"a file at the save folder", true, "2 false folder"},
        {"a file-size limit", false, "2 false write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_temp.Host("Data/Saves"));
        if (c.isFileAtTheFolder)
            WriteFile("Data/Saves", "not a folder");
        {
            std::optional<CFileSizeLimit> limit;
            if (!c.isFileAtTheFolder) {
                limit.emplace(400);
                ASSERT_TRUE(limit->IsSet());
            }
            EXPECT_EQ(RunLine(save), c.want);
            EXPECT_EQ(RunLine("SaveGame() R('ran on')"), "ran on");
        }
        EXPECT_EQ(m_gameData->GetProfileSlot(), -1);
        std::filesystem::remove_all(m_temp.Host("Data/Saves"));
        EXPECT_EQ(RunLine(save), "0 nil nil");
        EXPECT_EQ(m_gameData->GetProfileSlot(), 0);
        m_gameData->SetProfileSlot(-1);
    }
}

// A slot holding a folder is told as "blocked" and passed by: saves go to the next free slots;
// named, it is refused with that reason, and loading it loads nothing.
TEST_F(PSaveScriptFunctions, AFolderInASlotIsBlocked) {
    const char* const states = "local n, names, states = GetSaves() R(names[1], names[2], names[3], states[1], states[2], states[3])";
    ASSERT_TRUE(MakeNonFile(NonFile::FOLDER, m_temp.Host("Data/Saves/save0.sav")));
    EXPECT_EQ(RunLine(states), "   blocked free free");
    RunLine("SetProfileName('Ann') SaveGame() SetProfileName('Bob') SaveGame()");
    EXPECT_EQ(RunLine(states), " Ann Bob blocked saved saved");
    EXPECT_EQ(RunLine("local r = {SaveGame('save0.sav')} R(table.getn(r), r[1], r[2])"), "2 false blocked");
    EXPECT_EQ(RunLine("local r = {LoadGame('save0.sav')} R(table.getn(r), r[1])"), "1 false");
    EXPECT_EQ(m_gameData->GetProfileName(), "Bob");
    EXPECT_EQ(m_gameData->GetProfileSlot(), 2);
    EXPECT_TRUE(std::filesystem::is_directory(m_temp.Host("Data/Saves/save0.sav")));
}

// GetSaves' fourth result names what stands in each blocked slot, so that a menu can say it: a
// link by what it leads to; the empty text for a slot that is not blocked. A script taking three
// results sees what it saw before.
TEST_F(PSaveScriptFunctions, GetSavesNamesWhatStandsInABlockedSlot) {
    const char* const listing =
        "local n, names, states, kinds = GetSaves() R(states[1], states[2], states[3], kinds[1], kinds[2], kinds[3])";
    const struct {
        const char* name;
        std::optional<NonFile> made;   // none: a link to /dev/null
        const char* want;
    } cases[] = {
        {"a folder", NonFile::FOLDER, "saved blocked free  folder "},
        {"a link to a folder", NonFile::LINK_TO_FOLDER, "saved blocked free  folder "},
        {"a fifo", NonFile::FIFO, "saved blocked free  fifo "},
        {"a socket", NonFile::SOCKET, "saved blocked free  socket "},
        {"a device", std::nullopt, "saved blocked free  device "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_temp.Host("Data/Saves"));
        WriteFile("Data/Saves/save0.sav", Save("Old", "bmw", At(8, 0, 0), 1, 2));
        const std::string slot1 = m_temp.Host("Data/Saves/save1.sav");
        if (c.made)
            ASSERT_TRUE(MakeNonFile(*c.made, slot1));
        else
            std::filesystem::create_symlink("/dev/null", slot1);
        EXPECT_EQ(RunLine(listing), c.want);
        EXPECT_EQ(RunLine("local r = {GetSaves()} R(table.getn(r), r[1], r[2][1], r[3][2])"), "4 3 Old blocked");
    }
}

// An argument that is neither nil nor text names no slot: refused with a diagnostic line,
// nothing written, nothing bound (taken as no name, it would write a slot the script did not
// name). A number is text to the scripts and names no slot either; nil is no name.
TEST_F(PSaveScriptFunctions, SaveGameRefusesAnArgumentThatIsNoName) {
    std::vector<std::string> log;
    const CPLog::Sink previousSink = GetLog()->SetSink([&log](int, const std::string& line) { log.push_back(line); });
    RunLine("SetProfileName('Ann')");
    const struct {
        const char* argument;
        const char* logged;
    } cases[] = {{"{}", "a table is no save file name"},
                 {"true", "a boolean is no save file name"},
                 {"false", "a boolean is no save file name"},
                 {"print", "a function is no save file name"},
                 {"12", "\"12\" names no save slot"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        log.clear();
        EXPECT_EQ(RunLine(std::string("local r = {SaveGame(") + c.argument + ")} R(table.getn(r), r[1], r[2])"),
                  "2 false name");
        EXPECT_EQ(m_gameData->GetProfileSlot(), -1);
        EXPECT_EQ(log.size(), 1u);
        EXPECT_TRUE(!log.empty() && log[0].find(c.logged) != std::string::npos) << (log.empty() ? "" : log[0]);
    }
    GetLog()->SetSink(previousSink);
    EXPECT_FALSE(std::filesystem::exists(m_temp.Host("Data/Saves")));
    EXPECT_EQ(RunLine("local r = {SaveGame(nil)} R(table.getn(r))"), "0");
    EXPECT_EQ(m_gameData->GetProfileSlot(), 0);
}

}
