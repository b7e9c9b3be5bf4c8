// "DATA\player.dat", the starting car set-up.
#include <cstddef>
#include <cstdint>

#include "Level/Data/PGameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPGameData::ReadPlayerSetup(data, size);
    return 0;
}
