// The plain content of "Data\scores.dat". Whatever the reader accepts must write back to the
// very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Core/Base/POutputFile.h"
#include "Level/Data/PScoreFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPScoreTables tables;
    if (!ReadScoreTables(data, size, tables))
        return 0;
    CPOutputFile file("unused");
    WriteScoreTables(file, tables);
    const std::vector<BYTE>& bytes = file.GetBuffer();
    if (bytes.size() != size || (size > 0 && std::memcmp(bytes.data(), data, size) != 0))
        std::abort();
    return 0;
}
