// The line rules every sky file shares: values by position, keys never looked at.
#include "DynamicSky/PSkyFile.h"

#include <gtest/gtest.h>

#include <string>

#include "Core/Base/PLog.h"
#include "Render/RenderTestSupport.h"

namespace {

// Opens the text from memory under a made-up name, so the line rules are tested without the data
// folder.
CPSkyFile Text(const std::string& text) {
    CPSkyFile file;
    file.OpenText("test.txt", text.data(), text.size());
    return file;
}

TEST(PSkyFile, ValuesAreReadByPositionWithTheSharedLineRules) {
    CPSkyFile file = Text(
        "duration 12.5\n"
        "anything 12.5\n"
        "// a comment line is no line\n"
        "count 3abc\n"
        "empty\n"
        "two  spaces 5\n"
        "[speed 4.25]\n"
        "vector 1 -2 3.5e1\n"
        "pair 7 8 9\n"
        "name \"a b\" c\n"
        "path Data\\Textures\\sun.tga\n"
        "/*\n"
        "skipped 1\n"
        "*/\n"
        "  spaced   \t\n"
        "last 6\n");
    EXPECT_FLOAT_EQ(file.ReadFloat(), 12.5f);
    EXPECT_FLOAT_EQ(file.ReadFloat(), 12.5f) << "the first word is never examined";
    // The comment line is skipped, so this third read takes "count 3abc", and atoi stops at the
    // letters.
    EXPECT_EQ(file.ReadInt(), 3) << "atoi";
    EXPECT_EQ(file.ReadInt(), 0) << "a missing value";
    // The line is split on single spaces: "two  spaces 5" has an empty second field, which reads
    // as 0.
    EXPECT_EQ(file.ReadInt(), 0) << "a second space makes an empty field";
    EXPECT_FLOAT_EQ(file.ReadFloat(), 4.25f) << "brackets are stripped";
    // Three fields read as floats, exponents included: 3.5e1 is 35.
    const D3DXVECTOR3 v = file.ReadVector();
    EXPECT_EQ(v, D3DXVECTOR3(1.0f, -2.0f, 35.0f));
    int first = 0;
    int second = 0;
    file.ReadInts(&first, &second);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 8);
    // Quotes keep "a b" as one field.
    EXPECT_EQ(file.ReadName(), "a b") << "the second field, whole";
    EXPECT_EQ(file.ReadName(), "Data\\Textures\\sun.tga");
    EXPECT_EQ(file.ReadName(), "") << "a line of one word";
    EXPECT_FALSE(file.HasEndedEarly());
    EXPECT_EQ(file.ReadInt(), 6);
    EXPECT_TRUE(file.IsAtEnd());
}

TEST(PSkyFile, CountsStopAtTheLinesLeftAndReadsPastTheEndGiveZero) {
    std::vector<std::string> logged;
    // Log lines are caught in a list to count what an early end reports; the old sink goes back at
    // the end.
    CPLog::Sink old = GetLog()->SetSink([&](int, const std::string& line) { logged.push_back(line); });
    CPSkyFile file = Text("count 1000000000\nnegative -5\nmore 2\na 1\nb 2\n");
    // After the first line four lines are left, so a count of a billion is cut to 4.
    EXPECT_EQ(file.ReadCount(), 4) << "at most the lines left";
    // A negative count reads as 0.
    EXPECT_EQ(file.ReadCount(), 0);
    EXPECT_EQ(file.ReadCount(), 2);
    // "more 2" took one line, leaving "a 1" and "b 2".
    EXPECT_EQ(file.GetLinesLeft(), 2);
    file.ReadInt();
    file.ReadInt();
    EXPECT_TRUE(logged.empty());
    // Every read past the last line returns zero or empty, yet the early end is logged only once,
    // not once per read.
    EXPECT_EQ(file.ReadInt(), 0);
    EXPECT_EQ(file.ReadFloat(), 0.0f);
    EXPECT_EQ(file.ReadName(), "");
    EXPECT_EQ(file.ReadVector(), D3DXVECTOR3(0, 0, 0));
    EXPECT_TRUE(file.HasEndedEarly());
    EXPECT_EQ(logged.size(), 1u) << "one line for the early end";
    GetLog()->SetSink(old);
}

TEST(PSkyFile, OpenReadsFromTheCloudsFolderAndRefusesNamesLeavingIt) {
    CTempDataFolder data;
    data.Put("Data/Clouds/sub/sky.txt", "speed 3\n");
    data.Put("secret.txt", "speed 9\n");
    CPSkyFile file;
    // The name resolves under Data/Clouds without regard to case and with backslashes as
    // separators.
    ASSERT_TRUE(file.Open("SUB\\Sky.TXT"));
    EXPECT_FLOAT_EQ(file.ReadFloat(), 3.0f);
    // Parent steps in either separator style, absolute paths, a drive letter, an empty name and a
    // missing file are all refused.
    for (const char* name : {"..\\..\\secret.txt", "../../secret.txt", "/etc/hostname", "c:\\secret.txt", "", "none.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(file.Open(name));
        // A refused open leaves the file at its end, so later reads give zeros.
        EXPECT_TRUE(file.IsAtEnd());
    }
}

}  // namespace
