#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Platform/System/WinTypes.h"

// Lists the entries of one folder that match a wildcard pattern, such as "data\" followed by
// "*.*". The folder part is resolved without regard to letter case; the name pattern takes '*'
// (any run of characters) and '?' (one character) and ignores letter case, and "*.*" matches
// every name, with or without a dot. Files and folders are both listed ("." and ".." are not),
// in byte order of their names, from a snapshot taken by FindFirst.
class CPFileFinder {
public:
    explicit CPFileFinder(const std::string& pattern);

    // 0 with the first entry current, or E_FAIL when the folder is missing or nothing matches.
    HRESULT FindFirst();
    // True with the next entry current, false when none is left.
    bool FindNext();

    // The current entry's name without its folder; "" before the first entry is found.
    const std::string& GetName() const { return m_name; }
    bool IsFolder() const { return m_isFolder; }

private:
    struct SEntry {
        std::string name;
        bool isFolder;
    };

    std::string m_pattern;
    std::vector<SEntry> m_entries;
    std::size_t m_next = 0;
    std::string m_name;
    bool m_isFolder = false;
};
