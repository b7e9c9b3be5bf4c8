/*
 * Checks CLevelWriter::Write, which encodes a CPLevelFileData into bytes or returns false with a
 * message from GetError.
 */
#include "level/LevelWriter.h"

#include <gtest/gtest.h>

TEST(LevelWriter, RefusesWhatTheGameWouldReadOtherwise) {
    const struct {
        const char* what;
        void (*change)(CPLevelFileData&);
        const char* error;
    } cases[] = {
        {"object name with a zero byte",
         [](CPLevelFileData& f) { f.objects.push_back({std::string("a\0b", 3), {}, {}, {}}); }, "object name"},
        {"spline name with a zero byte",
         [](CPLevelFileData& f) { f.splines.push_back({std::string("\0", 1), 0, {}}); }, "spline name"},
        {"too many light records",
         [](CPLevelFileData& f) {
             // With lightCount 1, no extra light record fits, so one is too many.
             f.lightCount = 1;
             f.extraLights.resize(1);
         },
         "light"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPLevelFileData file;
        c.change(file);
        std::vector<std::uint8_t> bytes;
        CLevelWriter writer;
        EXPECT_FALSE(writer.Write(file, &bytes));
        EXPECT_NE(writer.GetError().find(c.error), std::string::npos) << writer.GetError();
    }
}

TEST(LevelWriter, WritesTheLightBlockOnlyFromOneLightPaddingMissingRecords) {
    const struct {
        int lights;
        std::size_t size;
    } cases[] = {{0, 28}, {-1, 28}, {1, 28 + 52}, {3, 28 + 52 + 56}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lights);
        CPLevelFileData file;
        file.lightCount = c.lights;
        std::vector<std::uint8_t> bytes;
        CLevelWriter writer;
        ASSERT_TRUE(writer.Write(file, &bytes)) << writer.GetError();
        EXPECT_EQ(bytes.size(), c.size);
    }
}
