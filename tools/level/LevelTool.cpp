// qrlevel: writes the game's level files (Data\Levels\<name>.lvl) from text sources, and prints
// them back as text. README.md beside this file describes the source format.
//   qrlevel build <source> <output>   writes the level file the source describes
//   qrlevel dump <file>               prints a level file as source text
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/ToolText.h"
#include "Level/Data/PLevelFile.h"
#include "level/LevelSourceReader.h"
#include "level/LevelSourceWriter.h"
#include "level/LevelWriter.h"
#include "Platform/System/AtomicFile.h"

namespace {

using tooltext::ReadWhole;

int Usage() {
    std::fprintf(stderr,
                 "usage: qrlevel build <source> <output>\n"
                 "       qrlevel dump <file>\n");
    return 2;
}

int Build(const std::string& sourcePath, const std::string& outputPath) {
    std::string text;
    if (!ReadWhole(sourcePath, &text)) {
        std::fprintf(stderr, "qrlevel: %s: cannot read\n", sourcePath.c_str());
        return 1;
    }
    CPLevelFileData file;
    CLevelSourceReader reader;
    if (!reader.Read(text, &file)) {
        std::fprintf(stderr, "qrlevel: %s: %s\n", sourcePath.c_str(), reader.GetError().c_str());
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    CLevelWriter writer;
    if (!writer.Write(file, &bytes)) {
        std::fprintf(stderr, "qrlevel: %s: %s\n", sourcePath.c_str(), writer.GetError().c_str());
        return 1;
    }
    // Data builds name the game's folders, which need not exist yet.
    const std::filesystem::path folder = std::filesystem::path(outputPath).parent_path();
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    if (!WriteFileAtomic(outputPath, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "qrlevel: %s: cannot write\n", outputPath.c_str());
        return 1;
    }
    return 0;
}

int Dump(const std::string& path) {
    std::string bytes;
    if (!ReadWhole(path, &bytes)) {
        std::fprintf(stderr, "qrlevel: %s: cannot read\n", path.c_str());
        return 1;
    }
    CPLevelFileData file;
    std::string error;
    if (!CPLevelFile::Read(bytes.data(), bytes.size(), &file, &error)) {
        std::fprintf(stderr, "qrlevel: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    if (file.trailingBytes > 0)
        std::fprintf(stderr, "qrlevel: warning: %s: %zu bytes after the last spline, which the game ignores\n",
                     path.c_str(), file.trailingBytes);
    const std::string text = CLevelSourceWriter::Write(file);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "build")
        return Build(args[1], args[2]);
    if (args.size() == 2 && args[0] == "dump")
        return Dump(args[1]);
    return Usage();
}
