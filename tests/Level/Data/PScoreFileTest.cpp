/*
 * Checks the score-table file format in two ways: tables written with WriteScoreTables must read
 * back unchanged through ReadScoreTables, and hand-built damaged byte strings must be refused. The
 * helpers build raw records as little-endian words around a length-prefixed name. For each damaged
 * case, a log sink is swapped in to count lines and then restored. The test expects exactly one
 * diagnostic, six tables, and only the entries that come before the damage.
 */
#include "Level/Data/PScoreFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Core/Base/POutputFile.h"

namespace {

// Lowest byte first: 0x01020304 becomes the bytes 04 03 02 01.
std::string Le32(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// One record in field order: table, name length, name bytes, minutes, then seconds and hundredths
// as zero. Entry(2, "b", 2) is 4 + 4 + 1 + 4 + 4 + 4 = 21 bytes.
std::string Entry(std::uint32_t table, const std::string& name, int minutes) {
    return Le32(table) + Le32(static_cast<std::uint32_t>(name.size())) + name + Le32(static_cast<std::uint32_t>(minutes)) +
           Le32(0) + Le32(0);
}

TEST(PScoreFile, WrittenTablesReadBackTheSame) {
    CPScoreTables tables(SCORE_TABLE_COUNT);
    // An empty name and a minutes value of 999 must both survive the round trip.
    tables[0] = {{"Ann", 1, 2, 3}, {"", 999, 0, 0}};
    // The name holds a zero byte, so the length prefix must carry all 9 bytes.
    tables[5] = {{std::string("zero\0byte", 9), 0, 59, 99}};
    CPOutputFile file("unused");
    WriteScoreTables(file, tables);

    CPScoreTables back;
    const std::vector<BYTE>& bytes = file.GetBuffer();
    ASSERT_TRUE(ReadScoreTables(bytes.data(), bytes.size(), back));
    ASSERT_EQ(back.size(), tables.size());
    for (std::size_t t = 0; t < tables.size(); ++t) {
        ASSERT_EQ(back[t].size(), tables[t].size());
        for (std::size_t i = 0; i < tables[t].size(); ++i) {
            EXPECT_EQ(back[t][i].name, tables[t][i].name);
            EXPECT_EQ(back[t][i].minutes, tables[t][i].minutes);
            EXPECT_EQ(back[t][i].seconds, tables[t][i].seconds);
            EXPECT_EQ(back[t][i].hundredths, tables[t][i].hundredths);
        }
    }
}

TEST(PScoreFile, DamagedFilesAreRefusedWithADiagnostic) {
    const std::string good = Entry(0, "a", 1) + Entry(2, "b", 2);
    // Cutting the last byte damages only the second entry, so one entry is kept. Table 3 followed
    // by table 1 keeps the first entry and refuses the second.
    const struct { const char* name; std::string bytes; std::size_t wantKept; } cases[] = {
        {"cut inside the numbers", good.substr(0, good.size() - 1), 1},
        {"name longer than the data", Le32(0) + Le32(50) + "ab", 0},
        {"negative name length", Le32(0) + Le32(0xFFFFFFFF) + Le32(0) + Le32(0) + Le32(0), 0},
        {"table 6", Entry(6, "a", 1), 0},
        {"negative table", Entry(0xFFFFFFFF, "a", 1), 0},
        {"tables out of order", Entry(3, "a", 1) + Entry(1, "b", 1), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int lines = 0;
        // The earlier sink is restored before the checks, so a failing case does not leave the
        // counter installed.
        CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string&) { ++lines; });
        CPScoreTables tables;
        EXPECT_FALSE(ReadScoreTables(c.bytes.data(), c.bytes.size(), tables));
        GetLog()->SetSink(previous);
        EXPECT_EQ(lines, 1);
        ASSERT_EQ(tables.size(), 6u);
        std::size_t kept = 0;
        for (const auto& table : tables)
            kept += table.size();
        EXPECT_EQ(kept, c.wantKept);
    }

    CPScoreTables empty;
    // A null buffer of length zero counts as an empty file: it succeeds and still yields six
    // tables.
    EXPECT_TRUE(ReadScoreTables(nullptr, 0, empty));
    EXPECT_EQ(empty.size(), 6u);
}

}
