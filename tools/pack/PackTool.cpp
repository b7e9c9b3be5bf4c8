// qrpack: builds, lists and extracts the game's pack archives with the program's own scrambler.
//   qrpack build <folder> <out.dat> [root name]   packs every file below the folder; the root
//                                                 entry is named after the folder unless given
//   qrpack list <pack>                            prints each key and its size
//   qrpack extract <pack> <key> <outfile>         writes one file's plain bytes
//   qrpack scramble <infile> <outfile>            writes the file scrambled, as the game stores
//                                                 its links file loose
//   qrpack unscramble <infile> <outfile>          the reverse
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/ToolText.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PPackWriter.h"
#include "Core/Base/PScrambler.h"
#include "Platform/System/AtomicFile.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qrpack build <folder> <out.dat> [root name]\n"
                 "       qrpack list <pack>\n"
                 "       qrpack extract <pack> <key> <outfile>\n"
                 "       qrpack scramble <infile> <outfile>\n"
                 "       qrpack unscramble <infile> <outfile>\n");
    return 2;
}

std::string KeyOf(std::string key) {
    for (char& c : key) {
        if (c == '/')
            c = '\\';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

int Build(const std::string& folder, const std::string& out, std::string rootName) {
    if (rootName.empty()) {
        std::error_code error;
        std::filesystem::path path = std::filesystem::absolute(folder, error).lexically_normal();
        if (!path.has_filename())
            path = path.parent_path();   // a trailing separator
        rootName = path.filename().string();
    }
    if (rootName.empty() || rootName == "." || rootName == "..") {
        std::fprintf(stderr, "qrpack: %s: give a root name\n", folder.c_str());
        return 1;
    }
    CPPackWriter writer;
    if (!writer.AddFolder(folder, rootName)) {
        std::fprintf(stderr, "qrpack: %s: cannot read the folder\n", folder.c_str());
        return 1;
    }
    if (!writer.Save(out)) {
        std::fprintf(stderr, "qrpack: %s: cannot write\n", out.c_str());
        return 1;
    }
    return 0;
}

bool OpenPack(const std::string& path, CPPack& pack) {
    if (FAILED(pack.Open())) {
        std::fprintf(stderr, "qrpack: %s: not a readable pack\n", path.c_str());
        return false;
    }
    return true;
}

int List(const std::string& path) {
    CPPack pack(0, path);
    if (!OpenPack(path, pack))
        return 1;
    std::vector<std::pair<std::string, SPPackEntry>> entries(pack.GetDirectory().begin(), pack.GetDirectory().end());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, entry] : entries)
        std::printf("%s\t%d\n", key.c_str(), entry.size);
    return 0;
}

int Extract(const std::string& path, const std::string& key, const std::string& out) {
    CPPack pack(0, path);
    if (!OpenPack(path, pack))
        return 1;
    const SPPackEntry* entry = pack.Find(KeyOf(key));
    if (!entry) {
        std::fprintf(stderr, "qrpack: %s: no key %s\n", path.c_str(), key.c_str());
        return 1;
    }
    std::vector<BYTE> bytes;
    if (!pack.ReadEntry(*entry, bytes) || !WriteFileAtomic(out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "qrpack: %s: cannot extract to %s\n", key.c_str(), out.c_str());
        return 1;
    }
    return 0;
}

// The whole file through the scrambler, either way, written in one piece.
int Scramble(const std::string& in, const std::string& out, bool isScrambling) {
    std::string bytes;
    if (!tooltext::ReadWhole(in, &bytes)) {
        std::fprintf(stderr, "qrpack: %s: cannot read\n", in.c_str());
        return 1;
    }
    if (isScrambling)
        ScrambleBuffer(bytes.data(), bytes.size());
    else
        UnscrambleBuffer(bytes.data(), bytes.size());
    if (!WriteFileAtomic(out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "qrpack: %s: cannot write\n", out.c_str());
        return 1;
    }
    return 0;
}

}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args.size() <= 4 && args[0] == "build")
        return Build(args[1], args[2], args.size() == 4 ? args[3] : std::string());
    if (args.size() == 2 && args[0] == "list")
        return List(args[1]);
    if (args.size() == 4 && args[0] == "extract")
        return Extract(args[1], args[2], args[3]);
    if (args.size() == 3 && (args[0] == "scramble" || args[0] == "unscramble"))
        return Scramble(args[1], args[2], args[0] == "scramble");
    return Usage();
}
