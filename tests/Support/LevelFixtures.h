#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Level/Data/PLevelFile.h"
#include "level/LevelSourceReader.h"
#include "level/LevelWriter.h"

// Level-file fixtures from level-tool sources.
namespace levelfixtures {

// The records a source describes; a test failure (and empty records) when the source is wrong.
inline CPLevelFileData Records(const std::string& source) {
    CPLevelFileData file;
    CLevelSourceReader reader;
    if (!reader.Read(source, &file)) {
        ADD_FAILURE() << "level source: " << reader.GetError();
        return CPLevelFileData();
    }
    return file;
}

// The bytes of records; a test failure (and no bytes) when they cannot be written.
inline std::string Bytes(const CPLevelFileData& file) {
    std::vector<std::uint8_t> bytes;
    CLevelWriter writer;
    if (!writer.Write(file, &bytes)) {
        ADD_FAILURE() << "level writer: " << writer.GetError();
        return std::string();
    }
    return std::string(bytes.begin(), bytes.end());
}

inline std::string Bytes(const std::string& source) { return Bytes(Records(source)); }

// What the game's reader makes of the bytes; a test failure when it refuses them.
inline CPLevelFileData Read(const std::string& bytes) {
    CPLevelFileData file;
    std::string error;
    if (!CPLevelFile::Read(bytes.data(), bytes.size(), &file, &error))
        ADD_FAILURE() << "level reader: " << error;
    return file;
}

}  // namespace levelfixtures
