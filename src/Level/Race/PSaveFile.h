#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "Level/Data/PGameRecords.h"
#include "Platform/System/WinTypes.h"

class CPGameData;
class CPOutputFile;

// A save game file, "DATA\Saves\save<slot>.sav", plain (never scrambled), every number
// little-endian:
//   int32 P, P bytes of the profile name; int32 Q, Q bytes of the player name;
//   the time of saving as eight uint16: year, month, day of week, day, hour, minute, second,
//   milliseconds (SYSTEMTIME's order);
//   int32 races passed; int32 points;
//   for levels 1 to 18: int32 medal, float32 best time-attack time, int32 the record's second
//   value, int32 C the number of record samples, and only when C > 0: int32 T, T bytes of the
//   record car name, then C samples of 32 bytes (position x, y, z, orientation x, y, z, w, race
//   clock, all float32).
// A file of length 0 is a free slot, as a missing one is.

// One level's block.
struct CPSavedLevel {
    int medal = 4;
    float bestTime = 0.0f;
    int secondValue = 4;
    std::string carName;
    std::vector<CPRecordSample> path;
};

// A whole save as read.
struct CPSaveFile {
    static constexpr int LEVEL_COUNT = 18;

    std::string profileName;
    std::string playerName;
    SYSTEMTIME stamp{};
    int racesPassed = 0;
    int points = 0;
    std::array<CPSavedLevel, LEVEL_COUNT> levels;
};

// Appends the save of the game data's profile (names, races passed, points, and each level's
// medal and record), stamped with the given time, to the file.
void WriteSaveFile(CPOutputFile& file, CPGameData& data, const SYSTEMTIME& stamp);

// Puts a save into the game data as a load does: the profile reset under the stored profile
// name (CPGameData::ResetProfile), then the player name, races passed, points and each level's
// medal, best time and second value; a level with record samples takes the car name and the
// samples (moved out of the save), one without keeps the path it had.
void ApplySaveFile(CPSaveFile& save, CPGameData& data);

// Parses a whole save. False when any field runs past the end of the bytes, a length is negative
// or a sample count is negative or larger than the bytes left: error (may be null) then says
// which field at which byte, and out is left in an unspecified state. Bytes after the last block
// are ignored.
bool ReadSaveFile(const void* data, std::size_t size, CPSaveFile& out, std::string* error);
