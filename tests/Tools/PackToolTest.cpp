// The pack tool's command line: what later fixtures and data builds call.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PPackArchive.h"
#include "Platform/System/PathResolver.h"
#include "Support/TempDir.h"
#include "Support/ToolRun.h"

namespace {

using SRun = SToolRun;

// Runs qrpack with the arguments (no quoting needed: the temporary paths hold no blanks).
SRun RunTool(const std::string& arguments) {
    static const CTempDir errors("quellrun-packtool");
    return RunToolCommand(QRPACK_PATH, errors, arguments);
}

class PackToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_temp.Write("source/Data/Scripts/List.dat", "main main.lua\n");
        m_temp.Write("source/Data/empty.txt", "");
    }
    void TearDown() override {
        UnmountPacks();
        SetPathRoot("");
    }

    CTempDir m_temp{"qr-packtool"};
};

TEST_F(PackToolTest, BuildsAPackTheGameMountsAndListsAndExtractsIt) {
    // The root entry is named after the folder, trailing separator or not.
    m_temp.MakeFolder("game/data");
    ASSERT_EQ(RunTool("build " + m_temp.Host("source/Data/") + " " + m_temp.Host("game/data/game3.dat")).exitCode, 0);

    SetPathRoot(m_temp.Host("game"));
    ASSERT_EQ(MountPacks(), S_OK);
    CPInputFile list("Data\\Scripts\\list.dat");
    ASSERT_EQ(list.Load(), S_OK);
    EXPECT_EQ(std::string(list.GetText(), list.GetSize()), "main main.lua\n");

    SRun listed = RunTool("list " + m_temp.Host("game/data/game3.dat"));
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.output, "data\\empty.txt\t0\ndata\\scripts\\list.dat\t14\n");

    // Keys are matched without regard to case or separator.
    EXPECT_EQ(RunTool("extract " + m_temp.Host("game/data/game3.dat") + " DATA/SCRIPTS/LIST.DAT " +
                      m_temp.Host("out.txt")).exitCode, 0);
    EXPECT_EQ(m_temp.Read("out.txt"), "main main.lua\n");
}

TEST_F(PackToolTest, RootNameAndFailures) {
    ASSERT_EQ(RunTool("build " + m_temp.Host("source/Data") + " " + m_temp.Host("named.dat") + " Other").exitCode, 0);
    EXPECT_EQ(RunTool("list " + m_temp.Host("named.dat")).output, "other\\empty.txt\t0\nother\\scripts\\list.dat\t14\n");

    m_temp.Write("junk.dat", "not a pack at all");
    const struct {
        const char* name;
        std::string arguments;
        int want;
    } cases[] = {
        {"no command", "", 2},
        {"unknown command", "pack a b", 2},
        {"missing folder", "build " + m_temp.Host("nowhere") + " " + m_temp.Host("x.dat"), 1},
        {"not a pack", "list " + m_temp.Host("junk.dat"), 1},
        {"missing key", "extract " + m_temp.Host("named.dat") + " other\\none.txt " + m_temp.Host("x.txt"), 1},
        {"nothing to scramble", "scramble " + m_temp.Host("nowhere.txt") + " " + m_temp.Host("x.txt"), 1},
        {"scramble without an output", "scramble " + m_temp.Host("junk.dat"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunTool(c.arguments).exitCode, c.want);
    }
    EXPECT_EQ(m_temp.Read("x.txt"), "");
}

// A loose file scrambled by the tool reads back plain through the game's scrambled reading (as
// the links file is read), and unscrambling gives the bytes back.
TEST_F(PackToolTest, ScramblesALooseFileTheGameReads) {
    std::string text = "Quellrun\nexample.invalid/quellrun\n";
    text += std::string(3000, 'x');   // longer than one turn of the key
    m_temp.Write("links.txt", text);
    m_temp.MakeFolder("game/data");
    ASSERT_EQ(RunTool("scramble " + m_temp.Host("links.txt") + " " + m_temp.Host("game/data/links.txt")).exitCode, 0);
    EXPECT_NE(m_temp.Read("game/data/links.txt"), text);
    EXPECT_EQ(m_temp.Read("game/data/links.txt").size(), text.size());

    SetPathRoot(m_temp.Host("game"));
    CPInputFile links("data\\links.txt", true);
    ASSERT_EQ(links.Load(), S_OK);
    EXPECT_EQ(std::string(links.GetText(), links.GetSize()), text);

    ASSERT_EQ(RunTool("unscramble " + m_temp.Host("game/data/links.txt") + " " + m_temp.Host("back.txt")).exitCode, 0);
    EXPECT_EQ(m_temp.Read("back.txt"), text);
}

}
