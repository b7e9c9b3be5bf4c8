#include "Level/Race/PSaveGames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PSaveFile.h"
#include "Platform/System/PathResolver.h"
#include "Support/FileFaults.h"
#include "Support/SaveFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace filefaults;
using namespace savefixtures;
using SaveFailure = CPSaveGames::SaveFailure;

class PSaveGamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_temp.Path());
        m_previousSink = GetLog()->SetSink([this](int, const std::string& line) { m_log.push_back(line); });
        CPSaveGames::SetClock([this] { return m_now; });
    }
    void TearDown() override {
        CPSaveGames::SetClock(nullptr);
        GetLog()->SetSink(m_previousSink);
        SetPathRoot("");
    }

    // The slot file's bytes; "missing" when there is none.
    std::string SlotBytes(int slot) {
        const std::string path = "DATA/Saves/" + CPSaveGames::SlotFileName(slot);
        struct stat info {};
        return stat(m_temp.Host(path).c_str(), &info) == 0 ? m_temp.Read(path) : "missing";
    }
    void PutSlot(int slot, const std::string& bytes) { m_temp.Write("DATA/Saves/" + CPSaveGames::SlotFileName(slot), bytes); }
    // The profile name stored in the slot, read back from its bytes.
    std::string StoredProfile(int slot) {
        CPSaveFile save;
        const std::string bytes = SlotBytes(slot);
        return ReadSaveFile(bytes.data(), bytes.size(), save, nullptr) ? save.profileName : "unreadable";
    }
    bool HasLogged(const std::string& text) const {
        for (const std::string& line : m_log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    CTempDir m_temp{"qr-saves"};
    CPGameData m_data;
    SYSTEMTIME m_now = At(12, 0, 0);
    std::vector<std::string> m_log;
    CPLog::Sink m_previousSink;
};

TEST_F(PSaveGamesTest, SlotNames) {
    const struct {
        const char* name;
        int slot;
    } cases[] = {{"save0.sav", 0}, {"SAVE1.SAV", 1}, {"Save2.Sav", 2}, {"save3.sav", -1}, {"sav", -1},
                 {"", -1},         {"save1.sav ", -1}, {"..\\..\\config.cfg", -1}, {"x\\save1.sav", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CPSaveGames::SlotOfFileName(c.name), c.slot) << c.name;
}

// With no saves, slot 0 is written and kept; a new profile after slot 1 was emptied takes slot 1.
TEST_F(PSaveGamesTest, FreeSlotsAreTakenInOrder) {
    m_data.ResetProfile("first");
    EXPECT_TRUE(CPSaveGames::SaveGame());
    EXPECT_EQ(m_data.GetProfileSlot(), 0);
    EXPECT_EQ(StoredProfile(0), "first");
    EXPECT_EQ(SlotBytes(1), "missing");

    m_data.SetProfileName("renamed");
    CPSaveGames::SaveGame();
    EXPECT_EQ(StoredProfile(0), "renamed") << "the current slot is written without a search";
    EXPECT_EQ(SlotBytes(1), "missing");

    ASSERT_TRUE(CPSaveGames::DeleteSave("save1.sav"));
    EXPECT_EQ(SlotBytes(1), "");
    EXPECT_EQ(m_data.GetProfileSlot(), 0) << "deleting keeps the current slot";
    m_data.ResetProfile("second");
    CPSaveGames::SaveGame();
    EXPECT_EQ(m_data.GetProfileSlot(), 1);
    EXPECT_EQ(StoredProfile(1), "second");
    EXPECT_EQ(StoredProfile(0), "renamed");
}

// All three slots taken: slot 0 (saved at 10:05:10) unless a later slot is no later in year,
// month, day, hour and minute and earlier in seconds.
TEST_F(PSaveGamesTest, AFullSetReplacesTheOldestByTheFieldRule) {
    const struct {
        SYSTEMTIME slot1;
        SYSTEMTIME slot2;
        int chosen;
    } cases[] = {
        {At(10, 0, 30), At(10, 0, 30), 0},
        {At(10, 0, 5), At(10, 0, 30), 1},
        {At(10, 0, 30), At(10, 0, 5), 2},
        {At(10, 0, 5), At(10, 0, 2), 2},
        {At(9, 59, 59), At(11, 0, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        PutSlot(0, Save("zero", "p", At(10, 5, 10), 0, 0));
        PutSlot(1, Save("one", "p", c.slot1, 0, 0));
        PutSlot(2, Save("two", "p", c.slot2, 0, 0));
        m_data.ResetProfile("new");
        CPSaveGames::SaveGame();
        EXPECT_EQ(m_data.GetProfileSlot(), c.chosen);
        EXPECT_EQ(StoredProfile(c.chosen), "new");
    }
}

// Loading resets the profile, takes the slot from the name and every stored field; a level with
// samples takes the car and the path, one without keeps the path it had.
TEST_F(PSaveGamesTest, LoadTakesTheSlotAndTheFields) {
    const std::vector<float> sample = {1, 2, 3, 0, 0, 0, 1, 0.5f};
    PutSlot(2, Save("Ann", "uaz", At(10, 0, 0), 6, 420,
                    {Level(1, 50.0f, 3, "uaz", {sample, sample, sample}), Level(0, 0.0f, 4)}));
    m_data.SetCurrentMission(7);
    m_data.SetGameMode(2);
    m_data.SetLevelMedal(5, 0);
    m_data.GetLevelRecord(2)->carName = "old car";
    m_data.GetLevelRecord(2)->path.resize(9);

    ASSERT_TRUE(CPSaveGames::LoadGame("save2.sav"));
    EXPECT_EQ(m_data.GetProfileSlot(), 2);
    EXPECT_EQ(m_data.GetProfileName(), "Ann");
    EXPECT_EQ(m_data.GetPlayerName(), "uaz");
    EXPECT_EQ(m_data.GetRacesPassed(), 6);
    EXPECT_EQ(m_data.GetPoints(), 420);
    EXPECT_EQ(m_data.GetCurrentMission(), 1) << "the mission is not stored";
    EXPECT_EQ(m_data.GetGameMode(), 1);
    EXPECT_EQ(m_data.GetLevelMedal(1), 1);
    EXPECT_EQ(m_data.GetLevelMedal(2), 0);
    EXPECT_EQ(m_data.GetLevelMedal(5), 4);
    EXPECT_EQ(m_data.GetLevelRecord(1)->bestTime, 50.0f);
    EXPECT_EQ(m_data.GetLevelRecord(1)->secondValue, 3);
    EXPECT_EQ(m_data.GetLevelRecord(1)->carName, "uaz");
    EXPECT_EQ(m_data.GetLevelRecord(1)->path.size(), 3u);
    EXPECT_EQ(m_data.GetLevelRecord(2)->carName, "") << "the reset clears the name";
    EXPECT_EQ(m_data.GetLevelRecord(2)->path.size(), 9u) << "a block without samples keeps the path";

    // The loaded slot is the one the next save writes, with the profile as loaded.
    m_now = At(13, 0, 0);
    CPSaveGames::SaveGame();
    const std::string rewritten = SlotBytes(2);
    CPSaveFile save;
    ASSERT_TRUE(ReadSaveFile(rewritten.data(), rewritten.size(), save, nullptr));
    EXPECT_EQ(save.stamp.wHour, 13);
    EXPECT_EQ(save.levels[0].path.size(), 3u);
    EXPECT_EQ(save.levels[1].path.size(), 9u) << "the kept path is saved with the level";
}

// A damaged save is refused whole: the profile stays as it was, and the slot is not free.
TEST_F(PSaveGamesTest, ADamagedSaveChangesNothing) {
    const std::string whole = Save("Ann", "uaz", At(10, 0, 0), 6, 420, {Level(1, 50.0f, 3)});
    PutSlot(1, whole.substr(0, whole.size() - 1));
    m_data.ResetProfile("mine");
    m_data.SetPoints(5);
    EXPECT_FALSE(CPSaveGames::LoadGame("save1.sav"));
    EXPECT_EQ(m_data.GetProfileName(), "mine");
    EXPECT_EQ(m_data.GetPoints(), 5);
    EXPECT_EQ(m_data.GetProfileSlot(), -1);
    EXPECT_TRUE(HasLogged("damaged save"));
    EXPECT_EQ(CPSaveGames::GetSaveName(1), "");
    EXPECT_FALSE(CPSaveGames::LoadGame("save2.sav")) << "missing";

    PutSlot(0, Save("zero", "p", At(10, 0, 0), 0, 0));
    CPSaveGames::SaveGame();
    EXPECT_EQ(m_data.GetProfileSlot(), 2) << "the damaged slot is kept";
    EXPECT_EQ(StoredProfile(2), "mine");
    EXPECT_EQ(SlotBytes(1), whole.substr(0, whole.size() - 1));
}

// Where a profile without a slot goes when some slots hold damaged saves (cut short, a bad
// length, a few bytes, a file too large to read): into the first free slot; with none free, into
// the oldest whole save by the field rule; a damaged save is never chosen, and with only damaged
// saves nothing is written. Every slot but the chosen one keeps its bytes.
TEST_F(PSaveGamesTest, ADamagedSaveIsNeitherFreeNorTheOldest) {
    const std::string whole = Save("cut", "p", At(9, 0, 0), 1, 0, {Level(1, 20.0f, 3)});
    const std::string cut = whole.substr(0, whole.size() - 2);
    const std::string badLength = I32(-5) + whole.substr(4);
    const std::string early = Save("early", "p", At(10, 0, 5), 0, 0), late = Save("late", "p", At(10, 0, 30), 0, 0);
    const std::string missing = "missing", tooLarge = "too large";
    const struct {
        const char* name;
        std::string slots[3];
        int chosen;
    } cases[] = {
        {"damaged first", {cut, late, missing}, 2},
        {"damaged in the middle", {late, badLength, ""}, 2},
        {"damaged first, then free", {"ab", "", early}, 1},
        {"a file too large to read", {tooLarge, late, missing}, 2},
        {"every slot taken: the oldest whole save", {cut, late, early}, 2},
        {"every slot taken: a damaged slot 0 is not the first to beat", {badLength, early, late}, 1},
        {"only damaged saves", {cut, badLength, tooLarge}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir root("qr-saves");
        SetPathRoot(root.Path());
        for (int slot = 0; slot < 3; ++slot) {
            const std::string path = "DATA/Saves/" + CPSaveGames::SlotFileName(slot);
            if (c.slots[slot] == tooLarge) {
                // Sparse: longer than the reader takes, without the disk space.
                root.Write(path, "");
                std::filesystem::resize_file(root.Host(path), std::uintmax_t(1) << 31);
            } else if (c.slots[slot] != missing) {
                root.Write(path, c.slots[slot]);
            }
        }
        m_data.ResetProfile("new");
        EXPECT_EQ(CPSaveGames::SaveGame(), c.chosen >= 0);
        EXPECT_EQ(m_data.GetProfileSlot(), c.chosen);
        for (int slot = 0; slot < 3; ++slot) {
            SCOPED_TRACE(slot);
            const std::string path = "DATA/Saves/" + CPSaveGames::SlotFileName(slot);
            struct stat info {};
            const bool isThere = stat(root.Host(path).c_str(), &info) == 0;
            if (slot == c.chosen) {
                CPSaveFile save;
                const std::string bytes = root.Read(path);
                EXPECT_TRUE(ReadSaveFile(bytes.data(), bytes.size(), save, nullptr) && save.profileName == "new");
            } else if (c.slots[slot] == missing) {
                EXPECT_FALSE(isThere);
            } else if (c.slots[slot] == tooLarge) {
                EXPECT_EQ(info.st_size, off_t(1) << 31);
            } else {
                EXPECT_EQ(root.Read(path), c.slots[slot]);
            }
        }
    }
    EXPECT_TRUE(HasLogged("cannot be read, slot kept as a damaged save"));
    EXPECT_TRUE(HasLogged("no slot is free or holds a whole save"));
}

// Something other than a file in slot 0 (slots 1 and 2 missing) is neither free nor a save:
// careers go to slot 1, then slot 2, then, with no slot free, into the older whole save. It is
// never read, written, emptied or replaced, whatever asks, and what it is stays on disk. The
// lines, and BlockedKind, name what stands there (a link by what it leads to).
TEST_F(PSaveGamesTest, ASlotThatIsNotAFileIsPassedBy) {
    const struct {
        NonFile made;
        NonFileKind kind;
        const char* words;
    } things[] = {{NonFile::FOLDER, NonFileKind::FOLDER, "a folder"},
                  {NonFile::LINK_TO_FOLDER, NonFileKind::FOLDER, "a folder"},
                  {NonFile::FIFO, NonFileKind::FIFO, "a fifo"},
                  {NonFile::SOCKET, NonFileKind::SOCKET, "a socket"}};
    for (const auto& thing : things) {
        const NonFile kind = thing.made;
        SCOPED_TRACE(NonFileName(kind));
        CTempDir root("qr-saves");
        SetPathRoot(root.Path());
        const std::string slot0 = root.Host("DATA/Saves/save0.sav");
        ASSERT_TRUE(MakeNonFile(kind, slot0));
        const std::filesystem::file_type made = TypeAt(slot0);
        m_log.clear();

        CPSaveFile save;
        EXPECT_EQ(CPSaveGames::ReadSlot(0, save), CPSaveGames::SlotState::BLOCKED);
        EXPECT_TRUE(HasLogged(std::string("save0.sav is ") + thing.words + ", not a file: slot passed by"));
        EXPECT_EQ(CPSaveGames::BlockedKind(0), thing.kind);
        EXPECT_EQ(CPSaveGames::BlockedKind(1), NonFileKind::NONE);
        const struct {
            const char* profile;
            int slot;
        } careers[] = {{"first", 1}, {"second", 2}, {"third", 1}};
        for (const auto& career : careers) {
            m_data.ResetProfile(career.profile);
            SaveFailure failure = SaveFailure::NONE;
            EXPECT_TRUE(CPSaveGames::SaveGame(&failure)) << career.profile;
            EXPECT_EQ(failure, SaveFailure::NONE);
            EXPECT_EQ(m_data.GetProfileSlot(), career.slot) << career.profile;
        }
        CPSaveFile second;
        const std::string bytes = root.Read("DATA/Saves/save2.sav");
        EXPECT_TRUE(ReadSaveFile(bytes.data(), bytes.size(), second, nullptr) && second.profileName == "second");

        // Asked for by name, by the career whose slot it is, or by a new player: refused.
        SaveFailure failure = SaveFailure::NONE;
        EXPECT_FALSE(CPSaveGames::SaveGameInto("save0.sav", &failure));
        EXPECT_EQ(failure, SaveFailure::BLOCKED);
        EXPECT_EQ(m_data.GetProfileSlot(), 1);
        m_data.SetProfileSlot(0);
        EXPECT_FALSE(CPSaveGames::SaveGame(&failure));
        EXPECT_EQ(failure, SaveFailure::BLOCKED);
        CPSaveGames::NewPlayer("bmw");
        EXPECT_FALSE(CPSaveGames::DeleteSave("save0.sav"));
        EXPECT_FALSE(CPSaveGames::LoadGame("save0.sav"));
        EXPECT_EQ(m_data.GetProfileName(), "third");
        EXPECT_EQ(CPSaveGames::GetSaveName(0), "");
        EXPECT_EQ(TypeAt(slot0), made);
    }
}

// A slot holding something other than a file is no whole save to replace either: with the
// others damaged or blocked too, nothing is written.
TEST_F(PSaveGamesTest, WithNoFreeSlotAndNoWholeSaveNothingIsWritten) {
    const std::string cut = Save("cut", "p", At(9, 0, 0), 1, 0).substr(0, 20);
    PutSlot(0, cut);
    ASSERT_TRUE(MakeNonFile(NonFile::FOLDER, m_temp.Host("DATA/Saves/save1.sav")));
    ASSERT_TRUE(MakeNonFile(NonFile::FIFO, m_temp.Host("DATA/Saves/save2.sav")));
    m_data.ResetProfile("new");
    SaveFailure failure = SaveFailure::NONE;
    EXPECT_FALSE(CPSaveGames::SaveGame(&failure));
    EXPECT_EQ(failure, SaveFailure::NO_SLOT);
    EXPECT_EQ(m_data.GetProfileSlot(), -1);
    EXPECT_EQ(SlotBytes(0), cut);
    EXPECT_EQ(TypeAt(m_temp.Host("DATA/Saves/save1.sav")), std::filesystem::file_type::directory);
    EXPECT_EQ(TypeAt(m_temp.Host("DATA/Saves/save2.sav")), std::filesystem::file_type::fifo);
}

// A save aimed at a slot writes exactly that one, a damaged save included, though a slot before
// it is free; the slot then is current. A refused name or a failed write writes nothing and
// keeps the current slot.
TEST_F(PSaveGamesTest, ASaveAimedAtASlotWritesThatSlot) {
    PutSlot(1, "\x07");
    m_data.ResetProfile("mine");
    EXPECT_TRUE(CPSaveGames::SaveGameInto("SAVE1.SAV"));
    EXPECT_EQ(m_data.GetProfileSlot(), 1);
    EXPECT_EQ(StoredProfile(1), "mine");
    EXPECT_EQ(SlotBytes(0), "missing");
    EXPECT_EQ(SlotBytes(2), "missing");

    m_log.clear();
    EXPECT_FALSE(CPSaveGames::SaveGameInto("save3.sav"));
    EXPECT_TRUE(HasLogged("names no save slot"));
    m_temp.MakeFolder("DATA/Saves/save2.sav");
    SaveFailure failure = SaveFailure::NONE;
    EXPECT_FALSE(CPSaveGames::SaveGameInto("save2.sav", &failure));
    EXPECT_EQ(failure, SaveFailure::BLOCKED);
    EXPECT_EQ(m_data.GetProfileSlot(), 1) << "the slot was not written";
    EXPECT_EQ(SlotBytes(0), "missing");
}

// Names other than the three slot names never reach the file system.
TEST_F(PSaveGamesTest, RefusesOtherNames) {
    m_temp.Write("config.cfg", "soundVolume=0.5\n");
    m_temp.Write("DATA/Saves/other.sav", Save("x", "y", At(1, 1, 1), 0, 0));
    m_data.ResetProfile("mine");
    for (const char* name : {"..\\..\\config.cfg", "../../config.cfg", "other.sav", "save3.sav", "sav", ""}) {
        SCOPED_TRACE(name);
        m_log.clear();
        EXPECT_FALSE(CPSaveGames::LoadGame(name));
        EXPECT_FALSE(CPSaveGames::DeleteSave(name));
        EXPECT_TRUE(HasLogged("names no save slot"));
    }
    EXPECT_EQ(m_data.GetProfileName(), "mine");
    EXPECT_EQ(m_temp.Read("config.cfg"), "soundVolume=0.5\n");
    EXPECT_NE(SlotBytes(0), "") << "nothing else was emptied either";

    // Any letter case names the slot, and the file keeps its one name.
    PutSlot(1, Save("one", "p", At(1, 1, 1), 0, 0));
    EXPECT_TRUE(CPSaveGames::LoadGame("SAVE1.SAV"));
    EXPECT_EQ(m_data.GetProfileSlot(), 1);
    EXPECT_TRUE(CPSaveGames::DeleteSave("Save1.Sav"));
    EXPECT_EQ(SlotBytes(1), "");
}

// NewPlayer always writes slot 0 and leaves the current slot alone.
TEST_F(PSaveGamesTest, NewPlayerWritesSlotZero) {
    PutSlot(0, Save("zero", "p", At(1, 1, 1), 0, 0));
    m_data.ResetProfile("mine");
    m_data.SetProfileSlot(2);
    CPSaveGames::NewPlayer("bmw");
    EXPECT_EQ(m_data.GetPlayerName(), "bmw");
    EXPECT_EQ(m_data.GetProfileSlot(), 2);
    EXPECT_EQ(StoredProfile(0), "mine");
    EXPECT_EQ(SlotBytes(2), "missing");
}

// A save that cannot be written is logged, reported to the caller with its reason and changes
// no file: a file where the save folder should be (the folder cannot be made; this holds for
// root as well, whom no permission stops), or a file-size limit that cuts the write short (as a
// full disk would). Nothing is bound to the slot it failed on: once the fault is gone, the next
// save searches again, and a career saved into that slot meanwhile is not written over.
TEST_F(PSaveGamesTest, AFailedWriteIsReportedAndBindsNothing) {
    const struct {
        const char* name;
        bool isFileAtTheFolder;
        SaveFailure failure;
        const char* logged;
    } cases[] = {
        {"file at the save folder", true, SaveFailure::FOLDER, "the save folder cannot be written"},
        {"a file-size limit", false, SaveFailure::WRITE, "the save could not be written, the old file stays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir root("qr-saves");
        SetPathRoot(root.Path());
        if (c.isFileAtTheFolder)
            root.Write("DATA/Saves", "not a folder");
        m_log.clear();
        m_data.ResetProfile("mine");
        SaveFailure failure = SaveFailure::NONE;
        bool isSaved = true;
        {
            std::optional<CFileSizeLimit> limit;
            if (!c.isFileAtTheFolder) {
                limit.emplace(100);
                ASSERT_TRUE(limit->IsSet());
            }
            isSaved = CPSaveGames::SaveGame(&failure);
        }
        EXPECT_FALSE(isSaved);
        EXPECT_EQ(failure, c.failure);
        EXPECT_TRUE(HasLogged(c.logged));
        EXPECT_EQ(m_data.GetProfileSlot(), -1);
        if (c.isFileAtTheFolder) {
            EXPECT_EQ(root.Read("DATA/Saves"), "not a folder");
            std::filesystem::remove(root.Host("DATA/Saves"));
        } else {
            EXPECT_EQ(root.Names("DATA/Saves"), std::vector<std::string>{}) << "no file, no temporary file";
        }

        const std::string other = Save("other", "p", At(11, 0, 0), 0, 0);
        root.Write("DATA/Saves/save0.sav", other);
        EXPECT_TRUE(CPSaveGames::SaveGame(&failure));
        EXPECT_EQ(m_data.GetProfileSlot(), 1);
        EXPECT_EQ(root.Read("DATA/Saves/save0.sav"), other);
    }
}

}
