#pragma once
#include <string>

#include "Level/Data/PLevelFile.h"

// Prints the records of a level file as level-tool source that builds back into the same bytes:
// every value is spelled so that it reads back exactly (LevelText.h), splines as segment lines in
// curve order. Bytes after the last spline, which the game ignores, are named in a comment and
// not kept.
class CLevelSourceWriter {
public:
    static std::string Write(const CPLevelFileData& file);
};
