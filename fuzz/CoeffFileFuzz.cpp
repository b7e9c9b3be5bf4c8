// "DATA\coeff.dat", the four difficulty coefficients.
#include <cstddef>
#include <cstdint>

#include "Level/Data/PGameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPGameData gameData;
    // The reader takes the bytes from memory, so no file is written first.
    gameData.ReadCoefficients(data, size);
    return 0;
}
