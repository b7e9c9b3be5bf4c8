/*
 * Tests CPByteCursor, a reader over a byte range that pulls little-endian ints and floats and
 * int-prefixed byte runs. Each read takes a field name so a failure message can say which field
 * broke and at which byte. After the first fault the cursor stays failed: the error text is kept
 * and later reads return zero.
 */
#include "Core/Base/PByteCursor.h"

#include <gtest/gtest.h>

#include <string>

#include "Support/SaveFixtures.h"

namespace {

using savefixtures::F32;
using savefixtures::I32;

TEST(PByteCursor, ReadsLittleEndianValuesAndCountedTexts) {
    // Each counted run is a 4-byte length of 3 followed by three bytes with a zero in the middle.
    // Bytes keeps all three, while String stops at the zero yet still moves past the whole run,
    // leaving GetLeft at 0.
    const std::string bytes = I32(-2) + F32(1.5f) + I32(3) + std::string("a\0b", 3) + I32(3) + std::string("a\0b", 3);
    CPByteCursor in(bytes.data(), bytes.size());
    EXPECT_EQ(in.Int("int"), -2);
    EXPECT_EQ(in.Float("float"), 1.5f);
    EXPECT_EQ(in.Bytes("bytes"), std::string("a\0b", 3)) << "every stored byte";
    EXPECT_EQ(in.String("string"), "a") << "up to the first zero";
    EXPECT_TRUE(in.IsOk());
    EXPECT_EQ(in.GetLeft(), 0u);
}

// The first fault stays, names the field and its byte, and every later read gives nothing.
TEST(PByteCursor, KeepsTheFirstFault) {
    using Read = void (*)(CPByteCursor&);
    const struct {
        std::string bytes;
        Read read;
        const char* error;
    } cases[] = {
        {I32(1) + "ab", [](CPByteCursor& in) { in.Int("second"); }, "second runs past the end of the data at byte 4"},
        {I32(1) + I32(-1), [](CPByteCursor& in) { in.Bytes("second"); }, "second has a negative length at byte 4"},
        {I32(1) + I32(5) + "abc", [](CPByteCursor& in) { in.String("second"); },
         "second is longer than the bytes left at byte 4"},
        {I32(1) + I32(3) + "abcdefgh", [](CPByteCursor& in) { in.Count("second", 4); },
         "second 3 needs more bytes than are left at byte 4"},
    };
    // Every case reads a first int, so the fault lands at byte 4. In the Count case the stored
    // count of 3, at 4 bytes each, needs 12 bytes, but only 8 remain.
    for (const auto& c : cases) {
        CPByteCursor in(c.bytes.data(), c.bytes.size());
        in.Int("first");
        c.read(in);
        EXPECT_FALSE(in.IsOk());
        EXPECT_EQ(in.GetError(), c.error);
        // A read after the fault returns 0 and does not overwrite the first message.
        EXPECT_EQ(in.Int("third"), 0);
        EXPECT_EQ(in.GetError(), c.error);
    }
}

}
