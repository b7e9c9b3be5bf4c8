// A save game, "DATA\Saves\save<n>.sav". A save the reader accepts, put into the game data and
// written again with its own stamp, must give back the very same bytes (those after the last
// level block aside).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Core/Base/POutputFile.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PSaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPSaveFile save;
    if (!ReadSaveFile(data, size, save, nullptr))
        return 0;
    const SYSTEMTIME stamp = save.stamp;
    CPGameData gameData;
    ApplySaveFile(save, gameData);
    CPOutputFile file("unused");
    WriteSaveFile(file, gameData, stamp);
    const std::vector<BYTE>& bytes = file.GetBuffer();
    if (bytes.size() > size || std::memcmp(bytes.data(), data, bytes.size()) != 0)
        std::abort();
    return 0;
}
