#include "Core/Base/PScrambler.h"

#include <array>

namespace {

// The key bytes come from a fixed xorshift sequence. Changing the seed, the formula or the size
// would make every existing pack and scrambled file unreadable.
constexpr std::array<std::uint8_t, SCRAMBLE_KEY_SIZE> MakeKey() {
    std::array<std::uint8_t, SCRAMBLE_KEY_SIZE> key{};
    std::uint32_t state = 0x51A7C0DEu;
    for (std::size_t i = 0; i < SCRAMBLE_KEY_SIZE; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        key[i] = static_cast<std::uint8_t>(state >> 24);
    }
    return key;
}

constexpr std::array<std::uint8_t, SCRAMBLE_KEY_SIZE> s_key = MakeKey();

}

const std::uint8_t* GetScrambleKey() { return s_key.data(); }

void ScrambleBuffer(void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(bytes[i] + s_key[k]);
        if (++k == SCRAMBLE_KEY_SIZE)
            k = 0;
    }
}

void UnscrambleBuffer(void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(bytes[i] - s_key[k]);
        if (++k == SCRAMBLE_KEY_SIZE)
            k = 0;
    }
}
