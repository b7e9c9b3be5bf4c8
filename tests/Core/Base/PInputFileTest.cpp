/*
 * Tests CPInputFile, which loads a whole file by a backslash path in any letter case, from a loose
 * file under the path root or else from a mounted pack. It then reads little-endian values from
 * that file with a moving position. A read that runs past the end returns zero, sets
 * HasReadPastEnd, moves the position to the end and makes later reads fail. Loose files are
 * checked before packs, and a constructor flag unscrambles loose files only. The fixture roots
 * paths in a temporary folder and unmounts packs afterwards.
 */
#include "Core/Base/PInputFile.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Core/Base/PPackArchive.h"
#include "Core/Base/PPackWriter.h"
#include "Core/Base/PScrambler.h"
#include "Platform/System/PathResolver.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class PInputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_dir);
        m_temp.MakeFolder("data");
    }
    void TearDown() override {
        UnmountPacks();
        SetPathRoot("");
    }
    void Put(const std::string& relative, const std::vector<BYTE>& bytes) { m_temp.Write(relative, bytes); }
    static std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }
    // Copies exactly GetSize bytes, leaving out the terminating zero that is checked separately.
    static std::vector<BYTE> Loaded(const CPInputFile& file) {
        return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetSize());
    }

    CTempDir m_temp{"qr-input"};
    // Members are built in declaration order, so m_dir must stay declared after the m_temp it
    // copies its path from.
    const std::string m_dir = m_temp.Path();
};

TEST_F(PInputFileTest, ReadsIntegersRealsAndStringsInOrder) {
    // The first string ends at 17: 4 + 4 bytes of numbers, 4 of length and all 5 counted bytes.
    // The empty string adds 4 and the last int 4 more, reaching the 25-byte size.
    Put("values.bin", {0xFE, 0xFF, 0xFF, 0xFF,              // -2
                       0x00, 0x00, 0xC0, 0x3F,              // 1.5f
                       5, 0, 0, 0, 'a', 'b', 0, 'c', 'd',   // "ab", moving past all five bytes
                       0, 0, 0, 0,                          // ""
                       7, 0, 0, 0});
    CPInputFile file("values.bin");
    ASSERT_EQ(file.Load(), S_OK);
    EXPECT_EQ(file.ReadInt(), -2);
    EXPECT_EQ(file.ReadFloat(), 1.5f);
    EXPECT_EQ(file.ReadString(), "ab");
    EXPECT_EQ(file.GetPosition(), 17u);
    EXPECT_EQ(file.ReadString(), "");
    EXPECT_FALSE(file.IsAtEnd());
    EXPECT_EQ(file.ReadInt(), 7);
    EXPECT_TRUE(file.IsAtEnd());   // the last byte read: a table that may follow is absent
    EXPECT_FALSE(file.HasReadPastEnd());
}

TEST_F(PInputFileTest, ReadsPastTheEndYieldZeroAndAFailureFlag) {
    // Six bytes: after the int 9 only two remain. That is too few for another int, a float, three
    // bytes, or even a string's length.
    Put("short.bin", {9, 0, 0, 0, 1, 2});
    const struct {
        const char* name;
        std::function<void(CPInputFile&)> read;
    } cases[] = {
        {"int", [](CPInputFile& f) { EXPECT_EQ(f.ReadInt(), 0); }},
        {"float", [](CPInputFile& f) { EXPECT_EQ(f.ReadFloat(), 0.0f); }},
        {"bytes", [](CPInputFile& f) {
             BYTE out[3] = {0xAA, 0xAA, 0xAA};
             EXPECT_EQ(f.Read(out, 3), E_FAIL);
             EXPECT_EQ(out[0] | out[1] | out[2], 0);
         }},
        {"string longer than the rest", [](CPInputFile& f) { EXPECT_EQ(f.ReadString(), ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPInputFile file("short.bin");
        ASSERT_EQ(file.Load(), S_OK);
        EXPECT_EQ(file.ReadInt(), 9);
        c.read(file);
        EXPECT_TRUE(file.HasReadPastEnd());
        EXPECT_EQ(file.GetPosition(), file.GetSize());
        EXPECT_TRUE(file.IsAtEnd());
        EXPECT_EQ(file.ReadInt(), 0);   // everything after a failure fails too
    }

    // A length of -1 is refused the same way as a length past the end.
    Put("negative.bin", {0xFF, 0xFF, 0xFF, 0xFF, 'x'});
    CPInputFile negative("negative.bin");
    ASSERT_EQ(negative.Load(), S_OK);
    EXPECT_EQ(negative.ReadString(), "");
    EXPECT_TRUE(negative.HasReadPastEnd());
}

TEST_F(PInputFileTest, LoadsLooseFilesWhateverTheCaseOfThePath) {
    Put("Data/Scripts/List.dat", Bytes("main main.lua"));
    for (const char* path : {"Data\\Scripts\\List.dat", "DATA\\SCRIPTS\\LIST.DAT", "data\\scripts\\list.dat"}) {
        SCOPED_TRACE(path);
        CPInputFile file(path);
        // GetPath gives the lower-cased form whatever case the input uses.
        EXPECT_EQ(file.GetPath(), "data\\scripts\\list.dat");
        ASSERT_EQ(file.Load(), S_OK);
        EXPECT_EQ(Loaded(file), Bytes("main main.lua"));
        EXPECT_EQ(file.GetData()[file.GetSize()], 0);   // terminated for text parsers
    }
}

TEST_F(PInputFileTest, EmptyMissingAndFolderPaths) {
    Put("empty.txt", {});
    CPInputFile empty("empty.txt");
    EXPECT_EQ(empty.Load(), S_OK);
    EXPECT_EQ(empty.GetSize(), 0u);
    // An empty file still has a buffer, so the terminating zero can be read.
    ASSERT_NE(empty.GetData(), nullptr);
    EXPECT_TRUE(empty.IsAtEnd());
    EXPECT_EQ(empty.ReadInt(), 0);
    EXPECT_TRUE(empty.HasReadPastEnd());

    m_temp.MakeFolder("Data/Folder");
    // Nothing writes to the fifo: opening it to read would wait for ever.
    ASSERT_EQ(mkfifo(m_temp.Host("data/fifo").c_str(), 0600), 0);
    // A missing file, a folder, a path through a missing folder and a fifo all fail and leave the
    // size at 0.
    for (const char* path : {"missing.txt", "data\\folder", "data\\missing\\x.txt", "data\\fifo"}) {
        SCOPED_TRACE(path);
        CPInputFile file(path);
        EXPECT_EQ(file.Load(), E_FAIL);
        EXPECT_EQ(file.GetSize(), 0u);
    }
}

TEST_F(PInputFileTest, ScrambleFlagUnscramblesLooseFilesOnly) {
    std::vector<BYTE> plain = Bytes("line one\nhttp target\n");
    std::vector<BYTE> scrambled = plain;
    // ScrambleBuffer works in place on the copy, which keeps plain as the expected output.
    ScrambleBuffer(scrambled.data(), scrambled.size());
    Put("Data/links.txt", scrambled);

    CPInputFile withFlag("data\\links.txt", true);
    ASSERT_EQ(withFlag.Load(), S_OK);
    EXPECT_EQ(Loaded(withFlag), plain);
    CPInputFile withoutFlag("data\\links.txt");
    ASSERT_EQ(withoutFlag.Load(), S_OK);
    EXPECT_EQ(Loaded(withoutFlag), scrambled);

    // A packed file is stored scrambled once and always comes out plain.
    fs::remove(m_dir + "/Data/links.txt");
    CPPackWriter writer;
    ASSERT_TRUE(writer.AddFile("Data\\links.txt", plain));
    ASSERT_TRUE(writer.Save(m_dir + "/data/game0.dat"));
    // MountPacks picks up game0.dat in the data folder. The loose copy was removed first because a
    // loose file would otherwise be loaded ahead of the pack.
    ASSERT_EQ(MountPacks(), S_OK);
    for (bool flag : {false, true}) {
        CPInputFile packed("DATA\\Links.txt", flag);
        ASSERT_EQ(packed.Load(), S_OK);
        EXPECT_EQ(Loaded(packed), plain);
    }
}

TEST_F(PInputFileTest, LooseFilesOverridePackedOnes) {
    CPPackWriter writer;
    ASSERT_TRUE(writer.AddFile("Data\\a.txt", Bytes("packed a")));
    ASSERT_TRUE(writer.AddFile("Data\\b.txt", Bytes("packed b")));
    ASSERT_TRUE(writer.Save(m_dir + "/data/game1.dat"));
    // The loose name differs in case from the packed Data\a.txt yet still overrides it. b.txt has
    // no loose copy, so it comes from the pack.
    Put("data/A.TXT", Bytes("loose a"));
    ASSERT_EQ(MountPacks(), S_OK);

    CPInputFile a("data\\a.txt");
    ASSERT_EQ(a.Load(), S_OK);
    EXPECT_EQ(Loaded(a), Bytes("loose a"));
    CPInputFile b("Data\\B.txt");
    ASSERT_EQ(b.Load(), S_OK);
    EXPECT_EQ(Loaded(b), Bytes("packed b"));
}

TEST_F(PInputFileTest, PacksThatChangeAfterMountingAreHandledSafely) {
    for (const char* name : {"game1.dat", "game2.dat"}) {
        CPPackWriter writer;
        ASSERT_TRUE(writer.AddFile("Data\\shared.txt", Bytes(std::string("from ") + name)));
        ASSERT_TRUE(writer.Save(m_dir + "/data/" + name));
    }
    ASSERT_EQ(MountPacks(), S_OK);

    // A pack removed after mounting is passed over.
    fs::remove(m_dir + "/data/game2.dat");
    CPInputFile shared("data\\shared.txt");
    ASSERT_EQ(shared.Load(), S_OK);
    EXPECT_EQ(Loaded(shared), Bytes("from game1.dat"));

    // A pack cut short after mounting gives a failure, not bytes from beyond its end.
    fs::resize_file(m_dir + "/data/game1.dat", fs::file_size(m_dir + "/data/game1.dat") - 3);
    CPInputFile cut("data\\shared.txt");
    EXPECT_EQ(cut.Load(), E_FAIL);
    // The size still reports the 14 bytes recorded for "from game1.dat" even though the load
    // failed.
    EXPECT_EQ(cut.GetSize(), 14u);
}

}
