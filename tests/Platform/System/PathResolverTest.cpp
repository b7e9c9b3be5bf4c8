/*
 * Checks ResolveReadPath and ResolveWritePath, which turn backslash-separated paths of any letter
 * case into host paths under the root given to SetPathRoot. SetUp points the root at a fresh
 * temporary folder and TearDown clears it again. Results are compared with Host, the full host
 * path of a relative name. Read paths take each existing component's real case; write paths also
 * make missing folders. A write that cannot make its folders gives the empty string.
 */
#include "Platform/System/PathResolver.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class PathResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = m_temp.Path();
        SetPathRoot(m_dir);
    }
    void TearDown() override { SetPathRoot(""); }
    void Touch(const std::string& relative) { m_temp.Write(relative, "x"); }
    std::string Host(const std::string& relative) const { return m_temp.Host(relative); }

    CTempDir m_temp{"qr-resolver"};
    std::string m_dir;
};

TEST_F(PathResolverTest, ReadPathsMatchEachComponentWhateverItsCase) {
    Touch("Data/Saves/save1.sav");
    Touch("Data/Meshes/Car.MSH");
    // Doubled or trailing separators and "." components drop out, so the fourth and fifth rows
    // both end at Data/Meshes.
    const struct {
        const char* path;
        const char* want;
    } cases[] = {
        {"DATA\\Saves\\save1.sav", "Data/Saves/save1.sav"},
        {"data\\saves\\SAVE1.SAV", "Data/Saves/save1.sav"},
        {"data/meshes/car.msh", "Data/Meshes/Car.MSH"},
        {"Data\\\\Meshes\\", "Data/Meshes"},
        {".\\data\\.\\meshes", "Data/Meshes"},
        // A missing component keeps the rest as written, so opening the result fails.
        {"data\\Missing\\SAVES", "Data/Missing/SAVES"},
        {"data\\saves\\save2.sav", "Data/Saves/save2.sav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ResolveReadPath(c.path), Host(c.want));
    }
}

TEST_F(PathResolverTest, ExactNameWinsOverOtherCases) {
    Touch("data/a.txt");
    Touch("Data/A.txt");
    Touch("DATA/b.txt");
    EXPECT_EQ(ResolveReadPath("Data\\A.txt"), Host("Data/A.txt"));
    EXPECT_EQ(ResolveReadPath("data\\a.txt"), Host("data/a.txt"));
    // The folder that holds the file is found whichever case variant it is.
    EXPECT_EQ(ResolveReadPath("dAtA\\b.txt"), Host("DATA/b.txt"));
    EXPECT_EQ(ResolveReadPath("data\\B.TXT"), Host("DATA/b.txt"));
    EXPECT_EQ(ResolveWritePath("data\\b.txt"), Host("DATA/b.txt"));
    // Without any match the exact name, else the smallest name in byte order, is taken.
    EXPECT_EQ(ResolveReadPath("dAtA\\c.txt"), Host("DATA/c.txt"));
    // For dAtA, byte order puts uppercase first, so DATA sorts before Data and data; here data is
    // written exactly and wins.
    EXPECT_EQ(ResolveReadPath("data\\c.txt"), Host("data/c.txt"));
}

TEST_F(PathResolverTest, WritePathsReuseExistingNamesAndCreateMissingFolders) {
    Touch("Data/Saves/Save1.sav");
    EXPECT_EQ(ResolveWritePath("DATA\\SAVES\\save1.sav"), Host("Data/Saves/Save1.sav"));
    // A missing file keeps its written case while its folders take the existing ones.
    EXPECT_EQ(ResolveWritePath("data\\saves\\save2.sav"), Host("Data/Saves/save2.sav"));

    // Records and Old are made with their written case; the file itself is not created.
    EXPECT_EQ(ResolveWritePath("data\\Records\\Old\\scores.dat"), Host("Data/Records/Old/scores.dat"));
    EXPECT_TRUE(fs::is_directory(Host("Data/Records/Old")));
    EXPECT_FALSE(fs::exists(Host("Data/Records/Old/scores.dat")));
}

TEST_F(PathResolverTest, WritePathFailsWhenAFolderCannotBeCreated) {
    Touch("blocker");
    // blocker is a file and matches Blocker, so no sub folder can be made beneath it.
    EXPECT_EQ(ResolveWritePath("Blocker\\sub\\file.cfg"), "");
    EXPECT_EQ(ResolveWritePath(""), "");
}

TEST_F(PathResolverTest, EmptyRootMeansTheCurrentFolderAndAbsolutePathsIgnoreTheRoot) {
    Touch("Config.cfg");
    // An absolute path skips the root but still has its file name matched by case.
    EXPECT_EQ(ResolveReadPath(m_dir + "/CONFIG.CFG"), Host("Config.cfg"));

    SetPathRoot("");
    fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    // With no root, results stay relative to the current folder, which this test moves into and
    // back out of.
    EXPECT_EQ(ResolveReadPath("config.cfg"), "Config.cfg");
    EXPECT_EQ(ResolveWritePath("New\\x.cfg"), "New/x.cfg");
    EXPECT_TRUE(fs::is_directory(Host("New")));
    fs::current_path(previous);
}

}
