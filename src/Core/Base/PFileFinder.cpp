/*
 * Snapshots one folder. FindFirst splits the pattern at its last slash or backslash and resolves
 * the folder part. It keeps the names MatchesPattern accepts, each with its folder flag, sorts
 * them and makes the first one current. FindNext then steps through that list, so files added or
 * removed later do not change it.
 */
#include "Core/Base/PFileFinder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Platform/System/PathResolver.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// '*' and '?' wildcards without regard to letter case; iterative with one backtrack point, so a
// pattern of many stars cannot take exponential time.
bool MatchesPattern(const std::string& pattern, const std::string& name) {
    // Without this case, "*.*" would demand a dot and miss names such as "readme".
    if (pattern == "*.*")
        return true;
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}

CPFileFinder::CPFileFinder(const std::string& pattern) : m_pattern(pattern) {}

HRESULT CPFileFinder::FindFirst() {
    m_entries.clear();
    m_next = 0;
    m_name.clear();
    m_isFolder = false;

    std::size_t split = m_pattern.find_last_of("\\/");
    std::string folder = split == std::string::npos ? std::string() : m_pattern.substr(0, split);
    std::string namePattern = split == std::string::npos ? m_pattern : m_pattern.substr(split + 1);

    std::error_code error;
    std::filesystem::directory_iterator it(ResolveReadPath(folder), error);
    if (error)
        return E_FAIL;
    // A failure while listing ends the walk but keeps the names already found.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        std::string name = it->path().filename().string();
        if (MatchesPattern(namePattern, name))
            m_entries.push_back({name, it->is_directory(error)});
    }
    std::sort(m_entries.begin(), m_entries.end(), [](const SEntry& a, const SEntry& b) { return a.name < b.name; });
    // An empty list makes FindNext return false and the search return E_FAIL.
    return FindNext() ? S_OK : E_FAIL;
}

bool CPFileFinder::FindNext() {
    if (m_next >= m_entries.size())
        return false;
    m_name = m_entries[m_next].name;
    m_isFolder = m_entries[m_next].isFolder;
    ++m_next;
    return true;
}
