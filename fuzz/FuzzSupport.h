#pragma once
// What the fuzz targets of readers that take a path share: one temporary folder for the whole
// process, set as the root of every game path, into which each input is written as a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/Base/PLog.h"
#include "Platform/System/PathResolver.h"
#include "Support/TempDir.h"

namespace fuzzsupport {

// The folder, created on first use and set as the path root; removed at exit.
inline CTempDir& Folder() {
    static CTempDir folder("quellrun-fuzz");
    static const bool isSetUp = [] {
        SetPathRoot(folder.Path());
        // The readers' diagnostic lines are expected for almost every input.
        GetLog()->SetSink([](int, const std::string&) {});
        return true;
    }();
    (void)isSetUp;
    return folder;
}

// Writes the input to the game path (forward slashes) below the folder.
inline void WriteInput(const std::string& relative, const std::uint8_t* data, std::size_t size) {
    Folder().Write(relative, std::string(reinterpret_cast<const char*>(data), size));
}

// A property of the reader does not hold: stop with the reason, which fails the run.
[[noreturn]] inline void Violated(const char* what) {
    std::fprintf(stderr, "fuzz: property violated: %s\n", what);
    std::abort();
}

}  // namespace fuzzsupport
