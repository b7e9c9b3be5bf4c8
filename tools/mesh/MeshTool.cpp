// qrmesh: writes the game's binary geometry and part-animation files from text sources, and prints
// them back as text. README.md beside this file describes the source format.
//   qrmesh build <source> <output>              writes the file the source describes
//   qrmesh dump <file> [plain|physics|animated|parts]
//                                               prints a binary file as source text; the format
//                                               defaults to physics for a ".p3d" name, else plain
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/System/AtomicFile.h"
#include "common/ToolText.h"
#include "mesh/MeshReader.h"
#include "mesh/MeshSourceReader.h"
#include "mesh/MeshSourceWriter.h"
#include "mesh/MeshWriter.h"

namespace {

using tooltext::ReadWhole;

int Usage() {
    std::fprintf(stderr,
                 "usage: qrmesh build <source> <output>\n"
                 "       qrmesh dump <file> [plain|physics|animated|parts]\n");
    return 2;
}

bool EndsWithP3d(const std::string& path) {
    if (path.size() < 3)
        return false;
    std::string tail = path.substr(path.size() - 3);
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return tail == "p3d";
}

int Build(const std::string& sourcePath, const std::string& outputPath) {
    std::string text;
    if (!ReadWhole(sourcePath, &text)) {
        std::fprintf(stderr, "qrmesh: %s: cannot read\n", sourcePath.c_str());
        return 1;
    }
    SMeshFile file;
    CMeshSourceReader reader;
    if (!reader.Read(text, &file)) {
        std::fprintf(stderr, "qrmesh: %s: %s\n", sourcePath.c_str(), reader.GetError().c_str());
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    CMeshWriter writer;
    if (!writer.Write(file, &bytes)) {
        std::fprintf(stderr, "qrmesh: %s: %s\n", sourcePath.c_str(), writer.GetError().c_str());
        return 1;
    }
    // The game picks the node layout of a mesh file by its name alone.
    if (file.format == EMeshFormat::PHYSICS && !EndsWithP3d(outputPath))
        std::fprintf(stderr, "qrmesh: warning: %s: the game reads physics nodes only from names ending in p3d\n",
                     outputPath.c_str());
    if (file.format == EMeshFormat::PLAIN && EndsWithP3d(outputPath))
        std::fprintf(stderr, "qrmesh: warning: %s: the game reads a name ending in p3d as physics nodes\n",
                     outputPath.c_str());
    if (!WriteFileAtomic(outputPath, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "qrmesh: %s: cannot write\n", outputPath.c_str());
        return 1;
    }
    return 0;
}

int Dump(const std::string& path, const std::string& formatName) {
    EMeshFormat format = EndsWithP3d(path) ? EMeshFormat::PHYSICS : EMeshFormat::PLAIN;
    if (!formatName.empty() && !ParseMeshFormatName(formatName, &format))
        return Usage();
    std::string bytes;
    if (!ReadWhole(path, &bytes)) {
        std::fprintf(stderr, "qrmesh: %s: cannot read\n", path.c_str());
        return 1;
    }
    SMeshFile file;
    CMeshReader reader;
    if (!reader.Read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), format, &file)) {
        std::fprintf(stderr, "qrmesh: %s: not a valid %s file: %s\n", path.c_str(), MeshFormatName(format),
                     reader.GetError().c_str());
        return 1;
    }
    if (!reader.GetWarning().empty())
        std::printf("# %s\n", reader.GetWarning().c_str());
    const std::string text = CMeshSourceWriter::Write(file);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "build")
        return Build(args[1], args[2]);
    if ((args.size() == 2 || args.size() == 3) && args[0] == "dump")
        return Dump(args[1], args.size() == 3 ? args[2] : std::string());
    return Usage();
}
