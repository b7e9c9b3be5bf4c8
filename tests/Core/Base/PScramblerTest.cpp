/*
 * Checks the buffer scrambler against its fixed key table. The tests pin the table's contents and
 * show that scrambling adds the key byte by byte modulo 256, with the key starting over at its
 * end. They also show that unscrambling undoes it for any length.
 */
#include "Core/Base/PScrambler.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Packs and scrambled files made with earlier builds must stay readable: the key may never change.
TEST(PScrambler, KeyTableNeverChanges) {
    // Besides the first eight bytes and the last, the plain sum notices a changed byte and the
    // position-weighted sum also notices bytes that moved.
    const std::uint8_t* key = GetScrambleKey();
    const std::uint8_t head[] = {158, 210, 108, 225, 214, 46, 130, 92};
    for (std::size_t i = 0; i < sizeof head; ++i)
        EXPECT_EQ(key[i], head[i]) << "index " << i;
    EXPECT_EQ(key[1932], 240);
    std::uint64_t sum = 0;
    std::uint64_t weighted = 0;
    for (std::size_t i = 0; i < SCRAMBLE_KEY_SIZE; ++i) {
        sum += key[i];
        weighted += (i + 1) * key[i];
    }
    EXPECT_EQ(sum, 249015u);
    EXPECT_EQ(weighted % 1000003, 230731u);
}

TEST(PScrambler, AddsTheKeyModulo256AndRestartsTheKeyAfter1933Bytes) {
    const std::uint8_t* key = GetScrambleKey();
    // With zeros, each scrambled byte equals its key byte. The 255 at index 1 shows the wrap: a
    // key byte of 3 there would give 2.
    std::vector<std::uint8_t> buffer(1935, 0);
    buffer[1] = 255;
    ScrambleBuffer(buffer.data(), buffer.size());
    EXPECT_EQ(buffer[0], key[0]);
    EXPECT_EQ(buffer[1], static_cast<std::uint8_t>(255 + key[1]));
    EXPECT_EQ(buffer[1932], key[1932]);
    EXPECT_EQ(buffer[1933], key[0]);
    EXPECT_EQ(buffer[1934], key[1]);
}

TEST(PScrambler, UnscramblingRestoresAnyBuffer) {
    // The sizes sit around one key period (one short, exact, one over), plus several periods. Size
    // 0 skips the inequality check, since two empty buffers are always equal.
    for (std::size_t size : {0u, 1u, 1932u, 1933u, 1934u, 5000u}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> original(size);
        for (std::size_t i = 0; i < size; ++i)
            original[i] = static_cast<std::uint8_t>(i * 31 + 7);
        std::vector<std::uint8_t> buffer = original;
        ScrambleBuffer(buffer.data(), buffer.size());
        if (size > 0) {
            EXPECT_NE(buffer, original);
        }
        UnscrambleBuffer(buffer.data(), buffer.size());
        EXPECT_EQ(buffer, original);
    }
}

}
