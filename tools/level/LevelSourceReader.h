#pragma once
#include <string>

#include "Level/Data/PLevelFile.h"

// Reads the level tool's text source (README.md beside this file describes it) into the records
// of a level file, through the game's own line reader and field splitter.
class CLevelSourceReader {
public:
    // Fills the records from the text. False, with GetError naming the offending line, on the
    // first line that is malformed or out of place; the records then mean nothing.
    bool Read(const std::string& text, CPLevelFileData* file);
    const std::string& GetError() const { return m_error; }

private:
    std::string m_error;
};
