// The mesh tool's command line: what data builds call.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Support/MeshFixtures.h"
#include "Support/TempDir.h"
#include "Support/ToolRun.h"

namespace {

using SRun = SToolRun;

// Runs the binary at QRMESH_PATH through RunToolCommand with the temporary folder. The returned
// run carries the exit code, the standard output and the error text that each test reads.
SRun RunTool(const CTempDir& temp, const std::string& arguments) {
    return RunToolCommand(QRMESH_PATH, temp, arguments);
}

// Three vertices and one physics node whose face points at vertices 1 to 3. The node line also
// carries a trailing '#' note, which the build has to accept.
const char* const SOURCE = R"(format physics
v 0 0 0
v 1 0 0
v 0 1 0
node crate   # a physics node
  place 1 2 3
  f 1 2 3
end
)";

TEST(MeshTool, BuildsDumpsAndBuildsTheDumpAgain) {
    CTempDir temp("qr-meshtool");
    temp.Write("crate.txt", SOURCE);
    SRun built = RunTool(temp, "build " + temp.Host("crate.txt") + " " + temp.Host("Crate.P3D"));
    ASSERT_EQ(built.exitCode, 0) << built.errors;
    EXPECT_EQ(built.errors, "");
    // The tool's file must equal, byte for byte, what meshfixtures::Bytes writes in process from
    // the same text.
    EXPECT_EQ(temp.Read("Crate.P3D"), meshfixtures::Bytes(SOURCE));

    // The p3d name selects physics nodes for the dump too.
    SRun dumped = RunTool(temp, "dump " + temp.Host("Crate.P3D"));
    ASSERT_EQ(dumped.exitCode, 0) << dumped.errors;
    // "format physics" and its newline are the first 15 characters of the dump.
    EXPECT_EQ(dumped.output.substr(0, 15), "format physics\n");
    temp.Write("again.txt", dumped.output);
    ASSERT_EQ(RunTool(temp, "build " + temp.Host("again.txt") + " " + temp.Host("again.p3d")).exitCode, 0);
    // Rebuilding the dump's text gives the same bytes, so dump and build make a round trip.
    EXPECT_EQ(temp.Read("again.p3d"), temp.Read("Crate.P3D"));

    // A name the game would read with the other node layout is written, with a warning.
    SRun misnamed = RunTool(temp, "build " + temp.Host("crate.txt") + " " + temp.Host("crate.bin"));
    EXPECT_EQ(misnamed.exitCode, 0);
    // The build still succeeds, so only the error text shows the warning.
    EXPECT_NE(misnamed.errors.find("warning"), std::string::npos);
}

TEST(MeshTool, Failures) {
    CTempDir temp("qr-meshtool");
    temp.Write("bad.txt", "format plain\nnode a\nf 1 2 3\nend\n");
    // Six zero bytes are too short for an animated file, and the dump reports the cut at byte 4.
    temp.Write("short.bin", std::string(6, '\0'));
    const struct {
        const char* name;
        std::string arguments;
        int want;
        const char* message;
    } cases[] = {
        {"no command", "", 2, "usage"},
        {"unknown format", "dump " + temp.Host("short.bin") + " obj", 2, "usage"},
        {"source error", "build " + temp.Host("bad.txt") + " " + temp.Host("out.bin"), 1, "bad.txt: line 3: f: v 1 is not defined"},
        {"missing source", "build " + temp.Host("none.txt") + " " + temp.Host("out.bin"), 1, "cannot read"},
        {"malformed binary", "dump " + temp.Host("short.bin") + " animated", 1, "not a valid animated file: byte 4: cut short"},
    };
    // Exit code 2 marks a usage error. Exit code 1 marks a file that cannot be read, parsed or
    // decoded. Messages are matched as substrings of the error text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SRun run = RunTool(temp, c.arguments);
        EXPECT_EQ(run.exitCode, c.want);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
    // Neither failing build leaves any bytes in out.bin.
    EXPECT_EQ(temp.Read("out.bin"), "");
}

}
