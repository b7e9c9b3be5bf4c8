#pragma once
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// A fresh folder for one test, uniquely named under the system's temporary folder (test
// executables run in parallel processes), removed with everything in it when the object goes.
// Relative paths below it use '/' and may name folders that do not exist yet.
class CTempDir {
public:
    explicit CTempDir(const std::string& prefix = "quellrun-test") {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            // Nothing below can work, and an empty path would put the test's files at the root.
            std::fprintf(stderr, "cannot create a temporary folder %s\n", pattern.c_str());
            std::abort();
        }
        m_path = pattern;
    }
    ~CTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // The folder's own host path.
    const std::string& Path() const { return m_path; }
    // The host path of a relative path below the folder.
    std::string Host(const std::string& relative) const { return m_path + "/" + relative; }

    // Creates the folder at the relative path with its missing parents; returns the host path.
    std::string MakeFolder(const std::string& relative) const {
        std::error_code ignored;
        std::filesystem::create_directories(Host(relative), ignored);
        return Host(relative);
    }

    // Writes the bytes to the relative path, creating missing folders; returns the host path.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path full = Host(relative);
        std::error_code ignored;
        std::filesystem::create_directories(full.parent_path(), ignored);
        std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full.string();
    }
    std::string Write(const std::string& relative, const std::vector<unsigned char>& bytes) const {
        return Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    // The whole file at the relative path; empty when it cannot be read.
    std::string Read(const std::string& relative) const {
        std::ifstream in(Host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The names in a folder below this one ("" for this one), sorted; for checking that no stray
    // file (a temporary one, a second copy) was left behind.
    std::vector<std::string> Names(const std::string& relative = "") const {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator it(relative.empty() ? m_path : Host(relative), error), end;
             !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};
