// The mesh tool's text source reader on any text; what it accepts must write, read back and
// dump into a source that builds the very same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/MeshReader.h"
#include "mesh/MeshSourceReader.h"
#include "mesh/MeshSourceWriter.h"
#include "mesh/MeshWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SMeshFile file;
    CMeshSourceReader source;
    if (!source.Read(text, &file))
        return 0;
    std::vector<std::uint8_t> bytes;
    CMeshWriter writer;
    if (!writer.Write(file, &bytes))
        return 0;

    // Raw indices may name no vertex: the binary reader refuses those files, and only those.
    SMeshFile read;
    CMeshReader reader;
    if (!reader.Read(bytes.data(), bytes.size(), file.format, &read)) {
        if (reader.GetError().find("beyond") == std::string::npos)
            __builtin_trap();
        return 0;
    }
    SMeshFile again;
    std::vector<std::uint8_t> rebuilt;
    if (!source.Read(CMeshSourceWriter::Write(read), &again) || !writer.Write(again, &rebuilt) || rebuilt != bytes)
        __builtin_trap();
    return 0;
}
