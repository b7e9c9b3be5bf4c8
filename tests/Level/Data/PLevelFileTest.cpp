/*
 * Tests the level file reader on byte images that levelfixtures::Bytes builds from a text form,
 * checking parsed fields, the stored order of segment points, when the light block is present, and
 * failures on truncated or corrupt input, along with loading by level name. IntAt and PutInt read
 * and write little-endian 32-bit integers at byte offsets, so tests can inspect counts in place or
 * corrupt them, and Le32 builds one such integer for hand-made images. Load goes through the path
 * root and the log sink, which the last test redirects and then restores.
 */
#include "Level/Data/PLevelFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Platform/System/PathResolver.h"
#include "Support/LevelFixtures.h"
#include "Support/TempDir.h"

namespace {

// Bytes are combined from offset + 3 down to offset, so the last byte is the most significant: 04
// 00 00 00 reads as 4. at() throws instead of reading past the end.
std::int32_t IntAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(value);
}

// Writes the low byte first, the inverse of IntAt; -1 becomes four 0xff bytes.
void PutInt(std::string& bytes, std::size_t offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + static_cast<std::size_t>(i)) = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

std::string Le32(std::int32_t value) {
    std::string bytes(4, '\0');
    PutInt(bytes, 0, value);
    return bytes;
}

// Lights, two objects and two splines: every kind of field.
const char* const FULL_SOURCE = R"(
header 1 2 3 4
lights 3
light_tag 7
light_transform 1 2 3 4 5 6 7 8 9 10 11 12
light 1 1 1 1 1 1 1
object player 10 20 30 0 0 0.5 1
object "checkpoint3,15.5" 1 2 3 0.1 0.2 0.3 0.4 5 6 7
spline path 1
segment 0 0 0 10 0 0 20 0 0 30 0 0
segment 30 0 0 30 10 0 30 20 0 30 30 0
spline c_path 0
point 0 0 0
point 50 0 0
)";

}

TEST(PLevelFile, ReadsWhatTheToolWrote) {
    const CPLevelFileData file = levelfixtures::Read(levelfixtures::Bytes(FULL_SOURCE));
    EXPECT_EQ(file.header, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(file.lightCount, 3);
    EXPECT_EQ(file.lightLead[0], 7);
    // The twelfth transform value, 12, ends up at index 11.
    EXPECT_EQ(file.lightTransform[11], 12.0f);
    ASSERT_EQ(file.extraLights.size(), 2u);
    ASSERT_EQ(file.objects.size(), 2u);
    // A quoted name keeps its comma and dot.
    EXPECT_EQ(file.objects[1].name, "checkpoint3,15.5");
    EXPECT_EQ(file.objects[1].position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(file.objects[1].rotation, D3DXQUATERNION(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(file.objects[1].scale, D3DXVECTOR3(5, 6, 7));
    ASSERT_EQ(file.splines.size(), 2u);
    EXPECT_EQ(file.splines[0].name, "path");
    EXPECT_EQ(file.splines[0].flag, 1);
    ASSERT_EQ(file.splines[0].segments.size(), 2u);
    const CPSplineSegmentRecord& segment = file.splines[0].segments[1];
    EXPECT_EQ(segment.p0, D3DXVECTOR3(30, 0, 0));
    EXPECT_EQ(segment.p1, D3DXVECTOR3(30, 10, 0));
    EXPECT_EQ(segment.p2, D3DXVECTOR3(30, 20, 0));
    EXPECT_EQ(segment.p3, D3DXVECTOR3(30, 30, 0));
    EXPECT_EQ(file.splines[1].segments.size(), 2u);
    EXPECT_EQ(file.trailingBytes, 0u);
}

TEST(PLevelFile, SegmentsAreStoredStartEndThenControls) {
    const std::string bytes = levelfixtures::Bytes("spline s 0\nsegment 1 1 1 2 2 2 3 3 3 4 4 4\n");
    // Header, light count, object count, then the spline: name "s", flag, count, 12 floats.
    const std::size_t floats = 16 + 4 + 4 + 4 + 4 + 1 + 4 + 4;
    ASSERT_EQ(bytes.size(), floats + 48);
    // The stored order is p0, then p3 (4, 4, 4), then p1 and p2; the reader puts them back as
    // p0..p3, as the first test shows.
    const float want[] = {1, 1, 1, 4, 4, 4, 2, 2, 2, 3, 3, 3};
    for (std::size_t i = 0; i < 12; ++i) {
        float value;
        const std::int32_t bits = IntAt(bytes, floats + 4 * i);
        // memcpy reinterprets the integer's bits as a float without breaking aliasing rules.
        std::memcpy(&value, &bits, 4);
        EXPECT_EQ(value, want[i]) << i;
    }
}

TEST(PLevelFile, LightBlockOnlyFromOneLight) {
    const struct {
        int lights;
        std::size_t objectCountAt;
    } cases[] = {{0, 20}, {-4, 20}, {1, 20 + 52}, {3, 20 + 4 + 48 + 56}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lights);
        const std::string bytes =
            levelfixtures::Bytes("lights " + std::to_string(c.lights) + "\nobject tree 1 2 3 0 0 0 1\n");
        // The offset is checked on the image first, so a wrong expectation fails here rather than
        // inside the reader.
        EXPECT_EQ(IntAt(bytes, c.objectCountAt), 1);
        const CPLevelFileData file = levelfixtures::Read(bytes);
        EXPECT_EQ(file.lightCount, c.lights);
        EXPECT_EQ(file.extraLights.size(), c.lights > 1 ? static_cast<std::size_t>(c.lights - 1) : 0u);
        ASSERT_EQ(file.objects.size(), 1u);
        EXPECT_EQ(file.objects[0].name, "tree");
    }
}

TEST(PLevelFile, EveryTruncationFailsWholeAndCleanly) {
    const std::string bytes = levelfixtures::Bytes(FULL_SOURCE);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        CPLevelFileData file;
        // The output starts with one object, so the check below shows that a failed read clears
        // what was already there.
        file.objects.resize(1);
        std::string error;
        // A copy of exactly size bytes, so a read past them is a fault the sanitizers see.
        const std::vector<char> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        // Every proper prefix, including the empty one, must fail with a message.
        ASSERT_FALSE(CPLevelFile::Read(prefix.data(), prefix.size(), &file, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(file.objects.empty() && file.splines.empty());
    }
}

TEST(PLevelFile, CorruptCountsAndLengthsFailTheRead) {
    const std::string good = levelfixtures::Bytes("object tree 1 2 3 0 0 0 1\nspline path 0\nsegment 0 0 0 1 0 0 2 0 0 3 0 0\n");
    // Offsets: light count 16, object count 20, name length 24, spline count 72, spline name 76,
    // segment count 88.
    ASSERT_EQ(IntAt(good, 24), 4);
    ASSERT_EQ(IntAt(good, 88), 1);
    const struct {
        const char* what;
        std::size_t offset;
        std::int32_t value;
        const char* error;
    } cases[] = {
        {"light count", 16, 1000, "light block"},
        {"huge light count", 16, 0x7fffffff, "light block"},
        // The second object eats the spline; what follows is no longer a spline count.
        {"object count", 20, 2, "spline count"},
        {"huge object count", 20, 0x7fffffff, "object count"},
        {"negative name length", 24, -1, "negative length"},
        {"name beyond the end", 24, 1000, "longer than the bytes left"},
        {"spline count", 72, 3, "spline 1"},
        {"spline name beyond the end", 76, 0x7fffffff, "spline 0: name"},
        {"segment count", 88, 2, "segment count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        // Each case corrupts one integer in a fresh copy of the good image; the message must name
        // the failing part and contain "at byte".
        PutInt(bytes, c.offset, c.value);
        CPLevelFileData file;
        std::string error;
        EXPECT_FALSE(CPLevelFile::Read(bytes.data(), bytes.size(), &file, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find("at byte"), std::string::npos) << error;
    }
}

TEST(PLevelFile, CountsOfZeroOrLessMeanNoRecords) {
    // A zero header, zero lights, -3 objects and -1 splines; the read succeeds with nothing in it.
    const std::string bytes = std::string(16, '\0') + Le32(0) + Le32(-3) + Le32(-1);
    const CPLevelFileData file = levelfixtures::Read(bytes);
    EXPECT_TRUE(file.objects.empty());
    EXPECT_TRUE(file.splines.empty());
    // One spline named "p" with flag 0 and a segment count of -7, which reads as no segments.
    const CPLevelFileData noSegments = levelfixtures::Read(std::string(16, '\0') + Le32(0) + Le32(0) + Le32(1) +
                                                           Le32(1) + "p" + Le32(0) + Le32(-7));
    ASSERT_EQ(noSegments.splines.size(), 1u);
    EXPECT_TRUE(noSegments.splines[0].segments.empty());
}

TEST(PLevelFile, StoredStringsEndAtTheirFirstZeroByte) {
    std::string bytes = levelfixtures::Bytes("object abXcd 1 2 3 0 0 0 1\nspline pathXjunk 5\n");
    // Each find locates the first remaining 'X', so the two calls replace the one in the object
    // name and then the one in the spline name.
    bytes[bytes.find('X')] = '\0';
    bytes[bytes.find('X')] = '\0';
    const CPLevelFileData file = levelfixtures::Read(bytes);
    ASSERT_EQ(file.objects.size(), 1u);
    EXPECT_EQ(file.objects[0].name, "ab");
    // The stored length still covers "abXcd", so the reader moves past all of it and the position
    // after it is read correctly.
    EXPECT_EQ(file.objects[0].position, D3DXVECTOR3(1, 2, 3));
    ASSERT_EQ(file.splines.size(), 1u);
    EXPECT_EQ(file.splines[0].name, "path");
    EXPECT_EQ(file.splines[0].flag, 5);
}

TEST(PLevelFile, BytesAfterTheLastSplineAreCountedNotRead) {
    const CPLevelFileData file = levelfixtures::Read(levelfixtures::Bytes("spline path 0\n") + "abc");
    // The three bytes after the last spline are counted, not parsed.
    EXPECT_EQ(file.trailingBytes, 3u);
    EXPECT_EQ(file.splines.size(), 1u);
}

TEST(PLevelFile, LoadsByLevelNameAndReportsFailures) {
    CTempDir temp("qr-levelfile");
    // The path root points at the temporary directory, and the sink collects log lines so the test
    // can check what each load reports.
    SetPathRoot(temp.Path());
    std::vector<std::string> log;
    CPLog::Sink previous = GetLog()->SetSink([&log](int, const std::string& line) { log.push_back(line); });

    const std::string bytes = levelfixtures::Bytes(FULL_SOURCE);
    // Written under different letter case than "track1"; the test expects Load("track1") to find
    // it anyway.
    temp.Write("data/levels/Track1.LVL", bytes);
    // One byte short, so the read fails after the file is found.
    temp.Write("Data/Levels/broken.lvl", bytes.substr(0, bytes.size() - 1));
    EXPECT_EQ(CPLevelFile::MakePath("track1"), "Data\\Levels\\track1.lvl");

    CPLevelFileData file;
    EXPECT_TRUE(CPLevelFile::Load("track1", &file));
    EXPECT_EQ(file.objects.size(), 2u);
    EXPECT_TRUE(log.empty());

    EXPECT_FALSE(CPLevelFile::Load("missing", &file));
    // A failed load leaves no objects from the earlier successful one.
    EXPECT_TRUE(file.objects.empty());
    EXPECT_FALSE(CPLevelFile::Load("broken", &file));
    // One log line per failed load, naming the file; the successful load logs nothing.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("missing.lvl"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("broken.lvl"), std::string::npos) << log[1];
    EXPECT_NE(log[1].find("level not loaded"), std::string::npos) << log[1];

    // The sink and path root are restored so later tests see the defaults.
    GetLog()->SetSink(previous);
    SetPathRoot("");
}
