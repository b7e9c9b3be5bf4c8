#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/System/WinTypes.h"

// Pack archives: files named "game<N>.dat" in the data folder, each holding a scrambled directory
// tree of scrambled files. Layout (little-endian):
//   0      magic 0xAF1627C4
//   4      directory size D
//   8      the directory, scrambled as one buffer
//   8 + D  file data, each file scrambled on its own
// A directory entry is: name length L, L name bytes, offset (negative for a folder, else relative
// to the data area), size, child count; a folder is followed directly by its children, depth
// first, and there is exactly one root entry. A file's key is its path from the root, folders
// joined by backslashes, lower-cased.
constexpr std::uint32_t PACK_MAGIC = 0xAF1627C4u;

struct SPPackEntry {
    std::int64_t offset = 0;   // absolute position in the pack file
    std::int32_t size = 0;
};

// One mounted pack.
class CPPack {
public:
    // path: the pack's game path, such as "Data\game1.dat".
    CPPack(int number, const std::string& path);

    // Reads and checks the directory. 0, or E_FAIL (with a log line) when the pack cannot be
    // opened, has a wrong magic, or its directory is malformed: entries running past D, nesting
    // deeper than any real tree, paths longer than 1024 bytes, files lying outside the pack or of
    // negative size. A failed pack
    // keeps an empty directory, so none of its files is ever read.
    HRESULT Open();

    // The entry for a lower-cased key, or null.
    const SPPackEntry* Find(const std::string& key) const;

    // The unscrambled bytes of an entry; false when the pack cannot be read in full there.
    bool ReadEntry(const SPPackEntry& entry, std::vector<BYTE>& bytes) const;

    int GetNumber() const { return m_number; }
    const std::string& GetPath() const { return m_path; }
    const std::unordered_map<std::string, SPPackEntry>& GetDirectory() const { return m_directory; }

private:
    int m_number;
    std::string m_path;
    std::unordered_map<std::string, SPPackEntry> m_directory;
};

// The mounted packs in search order, highest pack number first.
extern std::vector<CPPack> g_packs;

// Mounts every "game*dat" file (exact letter case) of the "data" folder, numbering it by the
// digits between "game" and the last four characters (atoi rules: game12.dat is 12, game.dat and
// gamefoo.dat are 0). 0, or E_FAIL when at least one pack could not be opened or was rejected;
// the other packs stay usable. Called once at start-up, before any other file is read.
HRESULT MountPacks();

// Empties g_packs (at exit, and between tests).
void UnmountPacks();

// The first pack in search order holding the lower-cased key, with its entry; null when none.
const CPPack* FindPackedFile(const std::string& key, const SPPackEntry** entry);
