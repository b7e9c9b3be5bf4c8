#include "Core/Base/PTextReader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Every line the reader returns, with 'S' before section lines.
std::vector<std::string> ReadAll(const std::string& data) {
    CPTextReader reader(data.data(), data.size());
    std::vector<std::string> lines;
    std::string line = "stale";
    while (reader.ReadLine(line))
        lines.push_back(reader.IsPlainLine() ? line : "S" + line);
    EXPECT_EQ(line, "");
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(PTextReader, LineEndsBlanksAndSections) {
    const struct { std::string data; Lines want; } cases[] = {
        {"", {}},
        {"a\nb", {"a", "b"}},                                 // last line without line feed
        {"a\r\nb\r\n", {"a", "b"}},                           // Windows line ends
        {"  \t \n\n x y \n", {"x y"}},                        // blank lines skipped, inner blank kept
        {std::string("a\0b\n\0\0c", 8), {"a", "b", "c"}},     // zero bytes end lines
        {"[ sec ]\nk v\n", {"S sec ", "k v"}},                // inside of a section not trimmed
        {" [s]\r\n", {"Ss"}},
        {"[\nx]\n[", {"[", "x]", "["}},                       // a lone bracket is ordinary text
        {"a\n[]\nb\n", {"a"}},                                // an empty section ends the reading
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.data));
        EXPECT_EQ(ReadAll(c.data), c.want);
    }
}

TEST(PTextReader, Comments) {
    const struct { const char* data; Lines want; } cases[] = {
        {"a\nkey value // note\nb", {"a", "b"}},
        {"a\n/* x\ny\nz */ w\nb", {"a", "b"}},
        {"a /* x */ b\nc", {"c"}},             // both pairs on one line: dropped, nothing left open
        {"a\n*/\nb", {"a", "b"}},              // a closing pair with no comment open
        {"/*\nx */ // y\nz\n*/\nw", {"w"}},    // "//" hides the closing pair
        {"// /*\na", {"a"}},                   // "//" hides the opening pair
        {"/*\na\nb", {}},                      // comment left open to the end
        {"http://host\na", {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(ReadAll(c.data), c.want);
    }
}

TEST(PTextReader, PlainLineFlagFollowsLastLine) {
    std::string data = "[s]\nk\n[t]\n";
    CPTextReader reader(data.data(), data.size());
    std::string line;
    const std::pair<const char*, bool> want[] = {{"s", false}, {"k", true}, {"t", false}};
    for (const auto& [text, isPlain] : want) {
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(line, text);
        EXPECT_EQ(reader.IsPlainLine(), isPlain);
    }
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_FALSE(reader.ReadLine(line));
}

TEST(PTextReader, LongLinesAndNoData) {
    std::string longLine(200000, 'x');
    EXPECT_EQ(ReadAll("a\n" + longLine + "\nb"), (Lines{"a", longLine, "b"}));

    CPTextReader empty(nullptr, 10);   // a null buffer reads as empty, whatever the size
    std::string line;
    EXPECT_FALSE(empty.ReadLine(line));
}

TEST(PTextReader, StopsAtGivenSize) {
    const char data[] = "abc\ndef";
    CPTextReader reader(data, 5);   // the 'e' and beyond are outside
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "abc");
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "d");
    EXPECT_FALSE(reader.ReadLine(line));
}
