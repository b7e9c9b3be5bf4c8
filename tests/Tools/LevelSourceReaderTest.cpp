/*
 * Checks the level source reader, which parses a level's text form into a CPLevelFileData and
 * reports its fault through GetError. The tests cover the defaults for lines left out, comments,
 * quoting and number spellings, straight segments built from a closed point list, and the messages
 * for malformed lines. Every read uses a fresh reader and record, so nothing carries over between
 * cases.
 */
#include "level/LevelSourceReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(LevelSourceReader, DefaultsForWhatTheSourceLeavesOut) {
    CPLevelFileData file;
    CLevelSourceReader reader;
    ASSERT_TRUE(reader.Read("lights 3\nobject tree 1 2 3 0 0 0 1\n", &file)) << reader.GetError();
    // Without a header line the bounds are -1500, -1500, 1500, 1500; without a light_transform
    // line the twelve words hold ones at positions 0, 5 and 10 and zeros elsewhere.
    EXPECT_EQ(file.header, (std::array<float, 4>{-1500, -1500, 1500, 1500}));
    EXPECT_EQ(file.lightTransform, (std::array<float, 12>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
    // Both further light records are there, as zero bytes.
    ASSERT_EQ(file.extraLights.size(), 2u);
    EXPECT_EQ(file.extraLights[1], (std::array<std::uint8_t, 28>{}));
    ASSERT_EQ(file.objects.size(), 1u);
    // The object line stops after its position and four rotation numbers, so its scale takes the
    // default 1, 1, 1.
    EXPECT_EQ(file.objects[0].scale, D3DXVECTOR3(1, 1, 1));
}

TEST(LevelSourceReader, ReadsTheSharedTextRulesAndEscapes) {
    CPLevelFileData file;
    CLevelSourceReader reader;
    // Four object lines lie outside the block comment, but only three objects result. Leading
    // blanks, runs of blanks, a + sign and the exponent in 3e1 are all accepted, so the first
    // object sits at (1, 2, 30).
    const char* source = "/* a block\n object skipped 0 0 0 0 0 0 1\n*/\n"
                         "  object   \"big rock\"  1 +2 3e1   0 0 0 1   // dropped: the line holds a comment\n"
                         "object \"big rock\" 1 +2 3e1 0 0 0 1\n"
                         "object \"\" 0 0 0 0 0 0 1 =7fc00001 -inf -0\n"
                         "object \"a\\x2f\\x2fb\\\\\"\"q\" 0 0 0 0 0 0 1\n";
    ASSERT_TRUE(reader.Read(source, &file)) << reader.GetError();
    ASSERT_EQ(file.objects.size(), 3u);
    EXPECT_EQ(file.objects[0].name, "big rock");
    EXPECT_EQ(file.objects[0].position, D3DXVECTOR3(1, 2, 30));
    EXPECT_EQ(file.objects[1].name, "");
    std::uint32_t bits;
    // =7fc00001 sets the float's bits directly, so the not-a-number keeps its payload; memcpy
    // reads the bits back unchanged.
    std::memcpy(&bits, &file.objects[1].scale.x, 4);
    EXPECT_EQ(bits, 0x7fc00001u);
    EXPECT_TRUE(std::isinf(file.objects[1].scale.y));
    EXPECT_TRUE(std::signbit(file.objects[1].scale.z));
    // Inside the quotes, each \x escape, the doubled backslash and the doubled quote give one byte
    // each.
    EXPECT_EQ(file.objects[2].name, "a//b\\\"q");
}

TEST(LevelSourceReader, ClosedPointListsBecomeStraightSegments) {
    CPLevelFileData file;
    CLevelSourceReader reader;
    // Three points with flag 3 make three segments, the last closing back to the first. Each
    // segment is straight, with its inner control points at one third and two thirds of the way,
    // here 10 and 20 along x.
    ASSERT_TRUE(reader.Read("spline path 3\npoint 0 0 0\npoint 30 0 0\npoint 30 30 6\n", &file)) << reader.GetError();
    ASSERT_EQ(file.splines.size(), 1u);
    EXPECT_EQ(file.splines[0].flag, 3);
    const std::vector<CPSplineSegmentRecord>& segments = file.splines[0].segments;
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].p0, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(segments[0].p1, D3DXVECTOR3(10, 0, 0));
    EXPECT_EQ(segments[0].p2, D3DXVECTOR3(20, 0, 0));
    EXPECT_EQ(segments[0].p3, D3DXVECTOR3(30, 0, 0));
    EXPECT_EQ(segments[1].p3, D3DXVECTOR3(30, 30, 6));
    // The last point joins the first.
    EXPECT_EQ(segments[2].p0, D3DXVECTOR3(30, 30, 6));
    EXPECT_EQ(segments[2].p3, D3DXVECTOR3(0, 0, 0));
}

TEST(LevelSourceReader, RefusesMalformedLines) {
    // 1e39 overflows a float, and =7fc0 gives only four of the eight hex digits; both are reported
    // as not a number. lights 2 allows just one light line, and a last point equal to the first is
    // refused as point 0 repeating.
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"objects 1\n", "unknown keyword"},
        {"[section]\n", "section"},
        {"object tree 1 2 3 0 0 0\n", "a name, a position"},
        {"object tree 1 2 3 0 0 0 1 1 1\n", "a name, a position"},
        {"object tree 1 2 x 0 0 0 1\n", "\"x\" is not a number"},
        {"object tree 1 2 1e39 0 0 0 1\n", "is not a number"},
        {"object tree 1 2 3 0 0 0 =7fc0\n", "is not a number"},
        {"object a\\qb 1 2 3 0 0 0 1\n", "bad escape"},
        {"object a\\x00b 1 2 3 0 0 0 1\n", "zero byte"},
        {"header 1 2 3\n", "expected 4 numbers"},
        {"header 1 2 3 4\nheader 1 2 3 4\n", "given twice"},
        {"lights 1.5\n", "whole number"},
        {"lights 2000000\n", "more than"},
        {"light_tag 3\n", "need lights 1 or more"},
        {"lights 2\nlight 1 2 3 4 5 6 7\nlight 1 2 3 4 5 6 7\n", "more light lines"},
        {"segment 0 0 0 1 0 0 2 0 0 3 0 0\n", "needs a spline line"},
        {"point 0 0 0\n", "needs a spline line"},
        {"spline path\n", "flag"},
        {"spline path 0\npoint 0 0 0\nsegment 0 0 0 1 0 0 2 0 0 3 0 0\n", "not both"},
        {"spline path 0\npoint 0 0 0\n", "two points or more"},
        {"spline path 0\npoint 0 0 0\npoint 0 0 0\n", "repeats"},
        {"spline path 0\npoint 0 0 0\npoint 5 0 0\npoint 0 0 0\n", "point 0 repeats"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        CPLevelFileData file;
        CLevelSourceReader reader;
        EXPECT_FALSE(reader.Read(c.source, &file));
        EXPECT_NE(reader.GetError().find(c.error), std::string::npos) << reader.GetError();
    }
}
