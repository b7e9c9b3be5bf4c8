// The mesh tool's binary reader on any bytes, in the format the first byte picks; what it accepts
// must dump into a source that builds a file reading back to the same dump.
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/MeshReader.h"
#include "mesh/MeshSourceReader.h"
#include "mesh/MeshSourceWriter.h"
#include "mesh/MeshWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const EMeshFormat formats[] = {EMeshFormat::PLAIN, EMeshFormat::PHYSICS, EMeshFormat::ANIMATED,
                                   EMeshFormat::PART_ANIMATION};
    const EMeshFormat format = formats[data[0] % 4];
    SMeshFile file;
    CMeshReader reader;
    if (!reader.Read(data + 1, size - 1, format, &file))
        return 0;

    const std::string dump = CMeshSourceWriter::Write(file);
    SMeshFile parsed;
    CMeshSourceReader source;
    std::vector<std::uint8_t> bytes;
    CMeshWriter writer;
    SMeshFile read;
    if (!source.Read(dump, &parsed) || !writer.Write(parsed, &bytes) ||
        !reader.Read(bytes.data(), bytes.size(), format, &read) || CMeshSourceWriter::Write(read) != dump)
        __builtin_trap();
    return 0;
}
