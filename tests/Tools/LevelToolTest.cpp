// The level tool's command line: what data builds call.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Support/LevelFixtures.h"
#include "Support/TempDir.h"
#include "Support/ToolRun.h"

namespace {

using SRun = SToolRun;

// Its error stream goes to stderr.txt in temp, so each run overwrites the previous run's errors.
SRun RunTool(const CTempDir& temp, const std::string& arguments) {
    return RunToolCommand(QRLEVEL_PATH, temp, arguments);
}

// One light, two objects and a three-point spline; levelfixtures::Bytes of this text is the build
// that both tests expect.
const char* const SOURCE = R"(// a small track
lights 1
object player 0 -20 1 0 0 0 1
object enemy1 5 -20 1 0 0 0 1
spline path 0
point 0 0 0
point 100 0 0
point 100 100 0
)";

}

TEST(LevelTool, BuildsDumpsAndBuildsTheDumpAgain) {
    CTempDir temp("qr-leveltool");
    temp.Write("track.txt", SOURCE);
    // Data/Levels does not exist in temp beforehand, so the build must create its output folders
    // for the read below to match.
    SRun built = RunTool(temp, "build " + temp.Host("track.txt") + " " + temp.Host("Data/Levels/track.lvl"));
    ASSERT_EQ(built.exitCode, 0) << built.errors;
    EXPECT_EQ(built.errors, "");
    EXPECT_EQ(temp.Read("Data/Levels/track.lvl"), levelfixtures::Bytes(SOURCE));

    // dump prints the source to standard output; writing that to a file and building it again must
    // give the same bytes.
    SRun dumped = RunTool(temp, "dump " + temp.Host("Data/Levels/track.lvl"));
    ASSERT_EQ(dumped.exitCode, 0) << dumped.errors;
    temp.Write("again.txt", dumped.output);
    ASSERT_EQ(RunTool(temp, "build " + temp.Host("again.txt") + " " + temp.Host("again.lvl")).exitCode, 0);
    EXPECT_EQ(temp.Read("again.lvl"), temp.Read("Data/Levels/track.lvl"));
}

TEST(LevelTool, ReportsFaultsWithTheFileName) {
    CTempDir temp("qr-leveltool");
    temp.Write("bad.txt", "object tree 1 2\n");
    const std::string bytes = levelfixtures::Bytes(SOURCE);
    // short.lvl loses its last three bytes, cutting the spline's segment. long.lvl gains two
    // bytes, which dump only warns about while still exiting 0. dump without a file exits 2 with
    // its usage.
    temp.Write("short.lvl", bytes.substr(0, bytes.size() - 3));
    temp.Write("long.lvl", bytes + "zz");
    const struct {
        std::string arguments;
        int exitCode;
        std::string error;
    } cases[] = {
        {"build " + temp.Host("bad.txt") + " " + temp.Host("out.lvl"), 1, "bad.txt: \"object tree 1 2\""},
        {"build " + temp.Host("missing.txt") + " " + temp.Host("out.lvl"), 1, "missing.txt: cannot read"},
        {"dump " + temp.Host("short.lvl"), 1, "short.lvl: spline 0: segment"},
        {"dump " + temp.Host("long.lvl"), 0, "warning: " + temp.Host("long.lvl") + ": 2 bytes after the last spline"},
        {"dump", 2, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        SRun run = RunTool(temp, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
    }
    // A failed build leaves no output behind.
    EXPECT_EQ(temp.Read("out.lvl"), "");
}

TEST(LevelTool, ExamplesBuildIntoTheFuzzSeeds) {
    // The reader's fuzz seeds are the examples, built; rebuild them when an example changes.
    for (const char* name : {"sample", "triangle"}) {
        SCOPED_TRACE(name);
        CTempDir temp("qr-leveltool");
        const std::string source = std::string(QUELLRUN_SOURCE_DIR) + "/tools/level/examples/" + name + ".txt";
        SRun built = RunTool(temp, "build " + source + " " + temp.Host("out.lvl"));
        ASSERT_EQ(built.exitCode, 0) << built.errors;
        // A missing seed reads as empty, so it fails the comparison.
        std::ifstream seed(std::string(QUELLRUN_SOURCE_DIR) + "/fuzz/corpus/LevelFileFuzz/" + name + ".lvl",
                           std::ios::binary);
        EXPECT_EQ(temp.Read("out.lvl"), std::string(std::istreambuf_iterator<char>(seed), {}));
    }
}
