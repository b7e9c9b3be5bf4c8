/*
 * Checks that a level dumped to text by CLevelSourceWriter::Write builds back into the very bytes
 * it was read from. It also checks that bytes after the last spline are named in a comment rather
 * than kept.
 */
#include "level/LevelSourceWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Support/LevelFixtures.h"

namespace {

// Copies the bit pattern into a float, so not-a-number payloads survive exactly.
float FromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}

TEST(LevelSourceWriter, DumpBuildsBackIntoTheSameBytes) {
    // Values that text could lose: odd names, not-a-numbers with payloads, negative zero, the
    // smallest subnormal, raw light bytes, a spline without segments.
    CPLevelFileData file = levelfixtures::Records(R"(
header 0.1 -0 1e-45 3.4028235e38
lights 3
light_tag -123456789
light_transform 1 2 3 4 5 6 7 8 9 10 11 12
object player 1 2 3 0 0 0 1
object "" 0 0 0 0 0 0 1
object "  edge blanks  " 0 0 0 0 0 0 1
spline path2,5 -7
segment 0 0 0 1 1 1 2 2 2 3 3 3
spline "" 0
)");
    // The explicit length of 22 covers every byte of the literal, including a tab, a control byte,
    // a quote and a backslash.
    file.objects[0].name = std::string("tab\there/star*\x01\"quote\\", 22);
    file.objects[1].position.x = FromBits(0xffc00123u);
    file.objects[1].rotation.w = FromBits(0x7f800001u);   // signalling
    file.objects[2].scale.z = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < 28; ++i)
        file.extraLights[1][i] = static_cast<std::uint8_t>(i * 9 + 1);

    const std::string bytes = levelfixtures::Bytes(file);
    const std::string dump = CLevelSourceWriter::Write(levelfixtures::Read(bytes));
    EXPECT_EQ(levelfixtures::Bytes(dump), bytes) << dump;
    // The spline keeps its single segment line, and its name with a comma, as written.
    EXPECT_NE(dump.find("spline path2,5 -7\nsegment 0 0 0 1 1 1 2 2 2 3 3 3\n"), std::string::npos) << dump;
}

TEST(LevelSourceWriter, NamesTrailingBytesInAComment) {
    const std::string bytes = levelfixtures::Bytes("object tree 0 0 0 0 0 0 1\n") + "xy";
    const std::string dump = CLevelSourceWriter::Write(levelfixtures::Read(bytes));
    EXPECT_NE(dump.find("// 2 bytes after the last spline are not kept"), std::string::npos) << dump;
    // Rebuilding the dump gives the original bytes minus the two trailing ones.
    EXPECT_EQ(levelfixtures::Bytes(dump), bytes.substr(0, bytes.size() - 2));
}
