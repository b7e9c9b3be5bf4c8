#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/MeshFile.h"
#include "mesh/MeshSourceReader.h"
#include "mesh/MeshWriter.h"

// Fixture binaries from mesh-tool sources, and little-endian peeks into them.
namespace meshfixtures {

// The model a source describes; a test failure (and an empty model) when the source is wrong.
inline SMeshFile Model(const std::string& source) {
    SMeshFile file;
    CMeshSourceReader reader;
    if (!reader.Read(source, &file)) {
        ADD_FAILURE() << "mesh source: " << reader.GetError();
        return SMeshFile();
    }
    return file;
}

// The bytes of a model; a test failure (and no bytes) when it cannot be written.
inline std::string Bytes(const SMeshFile& file) {
    std::vector<std::uint8_t> bytes;
    CMeshWriter writer;
    if (!writer.Write(file, &bytes)) {
        ADD_FAILURE() << "mesh writer: " << writer.GetError();
        return std::string();
    }
    return std::string(bytes.begin(), bytes.end());
}

inline std::string Bytes(const std::string& source) { return Bytes(Model(source)); }

inline std::int32_t IntAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(value);
}

inline float FloatAt(const std::string& bytes, std::size_t offset) {
    const std::int32_t bits = IntAt(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void PutInt(std::string& bytes, std::size_t offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + static_cast<std::size_t>(i)) = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

}  // namespace meshfixtures
