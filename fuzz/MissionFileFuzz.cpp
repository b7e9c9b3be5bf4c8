// A mission file of Data\Levels, read once with a level holding two source points and once
// without a level.
#include <cstddef>
#include <cstdint>

#include "Level/Data/PGameData.h"
#include "Level/Race/PLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPGameData gameData;
    {
        CPLevel level;
        level.SetSourcePoint("left", D3DXVECTOR3(1.0f, 2.0f, 3.0f));
        level.SetSourcePoint("right", D3DXVECTOR3(4.0f, 5.0f, 6.0f));
        gameData.ReadMissionInfo(data, size);
    }
    gameData.ReadMissionInfo(data, size);
    return 0;
}
