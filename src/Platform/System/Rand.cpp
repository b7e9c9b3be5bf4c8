#include "Platform/System/Rand.h"

#include <cstdint>

namespace {
std::uint32_t s_state = 1;   // the C library's state before any srand
}

int QrRand() {
    s_state = s_state * 214013u + 2531011u;
    return static_cast<int>((s_state >> 16) & 0x7fff);
}

void QrSrand(unsigned int seed) {
    s_state = seed;
}
