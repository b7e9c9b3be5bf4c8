#pragma once
// A data folder of the fuzz process for the render-object readers: made once under the system's
// temporary folder, made the root of every data path, removed at exit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "Platform/System/PathResolver.h"
#include "mesh/MeshFile.h"
#include "mesh/MeshSourceReader.h"
#include "mesh/MeshWriter.h"

namespace renderfuzz {

struct SDataFolder {
    SDataFolder() {
        std::string pattern = "/tmp/quellrun-renderfuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::filesystem::create_directories(pattern + "/Data/Meshes");
        std::filesystem::create_directories(pattern + "/Data/Animations");
        SetPathRoot(pattern);
        path = pattern;
    }
    ~SDataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

inline const std::string& DataFolder() {
    static SDataFolder folder;
    return folder.path;
}

// Writes a file below the data folder (relative path with '/').
inline bool Put(const std::string& relative, const void* data, size_t size) {
    std::FILE* file = std::fopen((DataFolder() + "/" + relative).c_str(), "wb");
    if (!file)
        return false;
    const bool isWritten = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && isWritten;
}

inline bool Put(const std::string& relative, const std::string& bytes) {
    return Put(relative, bytes.data(), bytes.size());
}

// The bytes of a mesh-tool source; a broken fixture source ends the process.
inline std::string MeshBytes(const std::string& source) {
    SMeshFile file;
    CMeshSourceReader reader;
    std::vector<std::uint8_t> bytes;
    CMeshWriter writer;
    if (!reader.Read(source, &file) || !writer.Write(file, &bytes))
        std::abort();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace renderfuzz
