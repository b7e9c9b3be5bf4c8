#include "Core/Base/PLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/System/PlatformLog.h"

TEST(PLog, DiscardsWithoutSinkAndFormatsForSink) {
    GetLog()->Printf(0, "DXError if %s on line %d\n%s\n%s\n", "file.cpp", 12, "E_FAIL", "failed");

    std::vector<std::pair<int, std::string>> lines;
    CPLog::Sink previous = GetLog()->SetSink([&](int level, const std::string& line) { lines.emplace_back(level, line); });
    GetLog()->Printf(1, "%dx%dx%d", 1024, 768, 32);
    LogWarning("Pack", "%s: bad directory", "game1.dat");
    PlatformLogWarning("Gfx", "image not loaded: %s", "sky.jpg");
    GetLog()->SetSink(previous);
    GetLog()->Printf(0, "after");

    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::make_pair(1, std::string("1024x768x32")));
    EXPECT_EQ(lines[1], std::make_pair(0, std::string("[Pack] game1.dat: bad directory")));
    EXPECT_EQ(lines[2], std::make_pair(0, std::string("[Gfx] image not loaded: sky.jpg")))
        << "the platform's lines reach the engine's log";
}

TEST(PLog, QuotesOutsideTextPrintableAndShort) {
    const std::string eighty(80, 'k');
    const struct {
        std::string text;
        std::string want;
    } cases[] = {
        {"Up", "\"Up\""},
        {"", "\"\""},
        {std::string("a\0b\x1b[2J\r\n\x7f\xc3\xa4", 12), "\"a?b?[2J?????\""},
        {eighty, "\"" + eighty + "\""},
        {eighty + "x", "\"" + eighty + "...\""},
        {std::string(1 << 20, '\xff'), "\"" + std::string(80, '?') + "...\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(QuoteForLog(c.text), c.want);
    }
}

// Scripts may fire, play or emit a new unknown name in every frame: each is told once, names
// that would show alike once in all, and past the bound one line says the rest go untold.
TEST(PLog, MissingNamesAreToldOnceEachAndOnlyUpToABound) {
    std::vector<std::string> lines;
    CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    CPMissingNames missing("Weapons", "weapon", "Data\\weapons.dat");
    const auto numbered = [](int i) {
        std::string name = "w";
        return name += std::to_string(i);
    };
    const std::string eighty(80, 'k');
    for (const std::string& name : {std::string("w0"), std::string("w0"), std::string(), eighty + "a", eighty + "b",
                                    std::string(1 << 20, 'k')})
        missing.Report(name);
    for (int i = 0; i < 100000; ++i)
        missing.Report(numbered(i));
    missing.Report("w0");
    GetLog()->SetSink(previous);

    const std::size_t told = CPMissingNames::MAX_TOLD;
    ASSERT_EQ(lines.size(), told + 1);
    EXPECT_EQ(lines[0], "[Weapons] weapon \"w0\": not in Data\\weapons.dat");
    EXPECT_EQ(lines[1], "[Weapons] weapon \"" + eighty + "...\": not in Data\\weapons.dat");
    EXPECT_EQ(lines[told - 1], "[Weapons] weapon \"" + numbered(int(told) - 2) + "\": not in Data\\weapons.dat");
    EXPECT_EQ(lines[told], "[Weapons] weapon names not in Data\\weapons.dat after the first " + std::to_string(told) +
                               " are not told");
}
