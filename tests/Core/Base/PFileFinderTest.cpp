/*
 * Tests CPFileFinder, which lists the names in a folder that match a wildcard pattern. FindFirst
 * starts the search and returns S_OK or E_FAIL, and GetName, IsFolder and FindNext then step
 * through the matches. The fixture points the path root at a temporary folder holding Data/sub and
 * four files, so backslash patterns in any letter case resolve there.
 */
#include "Core/Base/PFileFinder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Platform/System/PathResolver.h"
#include "Support/TempDir.h"

namespace {

class PFileFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_temp.Path());
        m_temp.MakeFolder("Data/sub");
        for (const char* name : {"Game1.dat", "game2.dat", "readme.txt", "noext"})
            m_temp.Write(std::string("Data/") + name, "x");
    }
    void TearDown() override { SetPathRoot(""); }
    // Collects every match and marks folders with a trailing slash. An empty list means FindFirst
    // failed.
    static std::vector<std::string> FindAll(const std::string& pattern) {
        std::vector<std::string> names;
        CPFileFinder finder(pattern);
        if (FAILED(finder.FindFirst()))
            return names;
        do {
            names.push_back(finder.GetName() + (finder.IsFolder() ? "/" : ""));
        } while (finder.FindNext());
        return names;
    }

    CTempDir m_temp{"qr-finder"};
};

TEST_F(PFileFinderTest, MatchesWildcardsWithoutRegardToCase) {
    using Names = std::vector<std::string>;
    const struct {
        const char* pattern;
        Names want;
    } cases[] = {
        {"data\\*.*", {"Game1.dat", "game2.dat", "noext", "readme.txt", "sub/"}},
        {"DATA\\*", {"Game1.dat", "game2.dat", "noext", "readme.txt", "sub/"}},
        {"data\\game?.DAT", {"Game1.dat", "game2.dat"}},
        {"data\\*.txt", {"readme.txt"}},
        {"data\\*e*e*", {"readme.txt"}},
        {"data\\g*2*", {"game2.dat"}},
        {"data\\SUB", {"sub/"}},
        {"data\\nothing*", {}},
        {"missing\\*.*", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FindAll(c.pattern), c.want);
    }
}

TEST_F(PFileFinderTest, ReportsFailureAndTheEndOfTheList) {
    CPFileFinder finder("data\\*.txt");
    EXPECT_EQ(finder.GetName(), "");
    EXPECT_FALSE(finder.FindNext());   // nothing before the search starts
    ASSERT_EQ(finder.FindFirst(), S_OK);
    EXPECT_EQ(finder.GetName(), "readme.txt");
    // Past the last match FindNext keeps returning false rather than starting over.
    EXPECT_FALSE(finder.FindNext());
    EXPECT_FALSE(finder.FindNext());

    CPFileFinder none("data\\*.wav");
    EXPECT_EQ(none.FindFirst(), E_FAIL);
    EXPECT_EQ(none.GetName(), "");
}

}
