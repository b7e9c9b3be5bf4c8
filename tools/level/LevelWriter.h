#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Level/Data/PLevelFile.h"

// Lays the records of a level out as the game reads them (the layout is in Level/Data/PLevelFile.h):
// the light block only when the light count is 1 or more, with exactly count - 1 further light
// records (missing ones as zero bytes); segments in the file's order P0, P3, P1, P2.
class CLevelWriter {
public:
    // The file's bytes. False, with GetError set, when the records cannot be laid out: a name
    // holding a zero byte (the game would cut it there), more further light records than the
    // count allows, or more records than an int32 counts.
    bool Write(const CPLevelFileData& file, std::vector<std::uint8_t>* bytes);
    const std::string& GetError() const { return m_error; }

private:
    bool Fail(const std::string& error);

    std::string m_error;
};
