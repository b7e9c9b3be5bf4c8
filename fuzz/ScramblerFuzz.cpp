// The scrambler over any buffer: unscrambling undoes scrambling and the reverse, byte for byte,
// whatever the length (the key wraps every 1933 bytes).
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/Base/PScrambler.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    ScrambleBuffer(bytes.data(), bytes.size());
    UnscrambleBuffer(bytes.data(), bytes.size());
    if (size && std::memcmp(bytes.data(), data, size) != 0)
        fuzzsupport::Violated("scramble then unscramble changed the bytes");
    UnscrambleBuffer(bytes.data(), bytes.size());
    ScrambleBuffer(bytes.data(), bytes.size());
    if (size && std::memcmp(bytes.data(), data, size) != 0)
        fuzzsupport::Violated("unscramble then scramble changed the bytes");
    return 0;
}
