/*
 * Tests CPOutputFile, which gathers writes in a buffer and writes it to disk under the path root
 * only when Save is called. Saving can optionally scramble the data, replaces an existing file
 * whose name matches in any case, and creates missing folders. SetUp points the path root at a
 * fresh temporary folder, and TearDown resets it to empty.
 */
#include "Core/Base/POutputFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Core/Base/PInputFile.h"
#include "Platform/System/PathResolver.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class POutputFileTest : public ::testing::Test {
protected:
    void SetUp() override { SetPathRoot(m_dir); }
    void TearDown() override { SetPathRoot(""); }
    std::string Contents(const std::string& relative) const { return m_temp.Read(relative); }

    CTempDir m_temp{"qr-output"};
    const std::string m_dir = m_temp.Path();
};

TEST_F(POutputFileTest, AppendsLittleEndianIntegersAndCountedStrings) {
    CPOutputFile file("out.bin");
    file.WriteInt(-2);
    file.WriteString("abc");
    file.WriteString("");
    float real = 1.5f;
    file.Write(&real, 4);
    // -2 is FE FF FF FF. "abc" is its count 3 as four bytes followed by the letters with no
    // terminator. The empty string is a count of 0 alone. 1.5f is 00 00 C0 3F in little-endian
    // order.
    const std::vector<BYTE> want = {0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(file.GetBuffer(), want);
    ASSERT_EQ(file.Save(), S_OK);
    EXPECT_EQ(Contents("out.bin"), std::string(want.begin(), want.end()));
}

TEST_F(POutputFileTest, ScrambledFilesReadBackThroughAScrambledReader) {
    CPOutputFile writer("Data\\scores.dat", true);
    writer.WriteString("best lap");
    writer.WriteInt(12345);
    ASSERT_EQ(writer.Save(), S_OK);
    // Both saves must produce the same file. The reader below would fail if the second save had
    // scrambled the data again.
    ASSERT_EQ(writer.Save(), S_OK);   // saving twice must not scramble twice

    // Bytes 4 to 11 follow the string's 4-byte count, so they would hold the plain text if the
    // file were not scrambled.
    EXPECT_NE(Contents("Data/scores.dat").substr(4, 8), "best lap");
    // The path is asked in a different case, so the file is found regardless of case and
    // unscrambled by the reader.
    CPInputFile reader("data\\SCORES.dat", true);
    ASSERT_EQ(reader.Load(), S_OK);
    EXPECT_EQ(reader.ReadString(), "best lap");
    EXPECT_EQ(reader.ReadInt(), 12345);
    EXPECT_FALSE(reader.HasReadPastEnd());
}

TEST_F(POutputFileTest, SaveReplacesTheExistingFileOfAnyCase) {
    std::ofstream(m_dir + "/Config.cfg") << "old settings that are longer than the new ones";
    CPOutputFile file("config.cfg");
    file.Write("new", 3);
    ASSERT_EQ(file.Save(), S_OK);
    // The file holds exactly "new", with no tail left from the longer old contents, and no second
    // file with the lower-case name appears.
    EXPECT_EQ(Contents("Config.cfg"), "new");
    EXPECT_EQ(m_temp.Names(), std::vector<std::string>{"Config.cfg"});
}

// A folder in the way of the file cannot be replaced (the folder itself takes files); a file
// in the way of a folder is a folder that cannot be written.
TEST_F(POutputFileTest, FailedSaveReportsItAndKeepsTheOldFile) {
    fs::create_directories(m_dir + "/Data/Saves/save1.sav/inner");
    std::ofstream(m_dir + "/blocker") << "keep";
    const struct {
        const char* path;
        HRESULT want;
    } cases[] = {{"data\\saves\\save1.sav", E_FAIL}, {"blocker\\sub\\save.sav", E_ACCESSDENIED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CPOutputFile file(c.path);
        file.WriteInt(1);
        EXPECT_EQ(file.Save(), c.want);
    }
    EXPECT_TRUE(fs::is_directory(m_dir + "/Data/Saves/save1.sav/inner"));
    EXPECT_EQ(Contents("blocker"), "keep");
}

TEST_F(POutputFileTest, MissingFoldersAreCreated) {
    CPOutputFile file("Data\\Saves\\save2.sav");
    file.WriteInt(7);
    ASSERT_EQ(file.Save(), S_OK);
    // Data and Saves did not exist before the Save. The file holds 7 as four little-endian bytes.
    EXPECT_EQ(Contents("Data/Saves/save2.sav"), std::string("\x07\0\0\0", 4));
}

}
