#pragma once
#include <cstdint>
#include <unordered_map>
#include <string>
#include <vector>

#include "Platform/System/WinTypes.h"

// Builds pack archives that MountPacks reads: the pack tool uses it, and tests use it to make
// pack fixtures in their own folders.
class CPPackWriter {
public:
    // Adds a file under its key, the backslash path from the root folder, such as
    // "Data\Scripts\list.dat" (forward slashes are taken as backslashes). Every key must start
    // with the same root component; a key of one component makes the root a single file. A key
    // equal to an earlier one ignoring letter case replaces it. False for an empty key or
    // component, or one that clashes with the keys already added.
    bool AddFile(const std::string& key, const std::vector<BYTE>& bytes);

    // Adds every file below a host folder, keyed under rootName (for example "Data"); false
    // when the folder cannot be read or a file cannot be read in full.
    bool AddFolder(const std::string& hostFolder, const std::string& rootName);

    // The complete pack. An empty writer yields a pack whose root is an empty folder "data".
    // Files of equal bytes are stored once, their entries pointing at the same data.
    std::vector<BYTE> Build() const;

    // Build, then write atomically to a host path; false on any failure, and for a pack of 2 GiB
    // or more, whose offsets the format cannot hold.
    bool Save(const std::string& hostPath) const;

private:
    struct SNode {
        std::string name;
        bool isFolder = false;
        std::vector<BYTE> bytes;
        std::vector<SNode> children;   // folders only, in the order added
    };

    static void AppendDirectory(const SNode& node, std::vector<BYTE>& directory, std::vector<const SNode*>& files,
                                std::unordered_map<std::string, std::int64_t>& stored, std::int64_t& dataSize);

    SNode m_root;
    bool m_hasRoot = false;
};
