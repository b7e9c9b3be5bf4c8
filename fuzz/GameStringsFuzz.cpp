// The strings file "Data\strings.txt" as the game data reads it.
#include <cstddef>
#include <cstdint>

#include "Level/Data/PGameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPGameData gameData;
    gameData.ReadStrings(data, size);
    return 0;
}
