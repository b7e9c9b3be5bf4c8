/*
 * Resolves game data paths on a case-sensitive file system by matching each component without
 * regard to ASCII case. Start picks the base, which is the root set by SetPathRoot, or "/" for an
 * absolute path, and splits the path. FindExisting then searches every case variant depth-first
 * for a whole path that exists. Only when none exists do the resolvers fall back to a
 * component-by-component walk. The root is module state read on every call.
 */
#include "Platform/System/PathResolver.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Empty means the current folder: Join then returns bare names, so results stay relative.
std::string s_root;

// Only ASCII letters fold; the bytes of UTF-8 names are compared as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// Empty components are dropped, so "\A//b\" gives A and b. The leading separator is lost here,
// which is why Start checks it first.
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

std::string Join(const std::string& base, const std::string& name) {
    if (base.empty())
        return name;
    if (base.back() == '/')
        return base + name;
    return base + "/" + name;
}

// symlink_status is used so that a dangling link still counts as present; a failed look gives a
// none status, which reads as missing.
bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The names in folder base that equal name ignoring case, in byte order, the exact name left out.
std::vector<std::string> OtherCases(const std::string& base, const std::string& name) {
    std::vector<std::string> found;
    std::error_code error;
    fs::directory_iterator it(base.empty() ? fs::path(".") : fs::path(base), error);
    if (error)
        return found;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        std::string candidate = it->path().filename().string();
        if (candidate != name && EqualsIgnoringCase(candidate, name))
            found.push_back(candidate);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The entry of folder base whose name equals name ignoring case: the exact name when it exists,
// otherwise the smallest matching name, so that the choice does not depend on listing order.
bool FindComponent(const std::string& base, const std::string& name, std::string& found) {
    if (Exists(Join(base, name))) {
        found = name;
        return true;
    }
    std::vector<std::string> others = OtherCases(base, name);
    if (others.empty())
        return false;
    found = others.front();
    return true;
}

// The whole path when it exists under some choice of letter cases. Folders whose names differ
// only in case ("Data" beside "data") are all searched, exact names first, so a file is found in
// whichever of them holds it.
bool FindExisting(const std::string& base, const std::vector<std::string>& parts, std::size_t i, std::string& out) {
    if (i == parts.size()) {
        out = base;
        return true;
    }
    const std::string& part = parts[i];
    // "." stays in the same folder; ".." below is joined unchecked, so its meaning is left to the
    // file system.
    if (part == ".")
        return FindExisting(base, parts, i + 1, out);
    std::string exact = Join(base, part);
    if (part == "..")
        return FindExisting(exact, parts, i + 1, out);
    // The exact name is tried first, then each case variant, backtracking on failure. With Data
    // and data both present and x.sav only in data, "DATA/x.sav" fails under Data and succeeds
    // under data.
    if (Exists(exact) && FindExisting(exact, parts, i + 1, out))
        return true;
    for (const std::string& other : OtherCases(base, part)) {
        if (FindExisting(Join(base, other), parts, i + 1, out))
            return true;
    }
    return false;
}

struct SStart {
    std::string base;
    std::vector<std::string> parts;
};

SStart Start(const std::string& path) {
    SStart start;
    bool absolute = !path.empty() && path[0] == '/';
    start.base = absolute ? "/" : s_root;
    start.parts = SplitComponents(path);
    return start;
}

}

void SetPathRoot(const std::string& root) { s_root = root; }

const std::string& GetPathRoot() { return s_root; }

std::string ResolveReadPath(const std::string& path) {
    SStart start = Start(path);
    std::string result;
    if (FindExisting(start.base, start.parts, 0, result))
        return result.empty() ? std::string(".") : result;
    result = start.base;
    bool matching = true;
    for (const std::string& part : start.parts) {
        if (part == ".")
            continue;
        std::string found;
        if (part == "..") {
            result = Join(result, part);
        } else if (matching && FindComponent(result, part, found)) {
            result = Join(result, found);
        } else {
            matching = false;   // nothing below a missing component can exist
            result = Join(result, part);
        }
    }
    return result.empty() ? std::string(".") : result;
}

std::string ResolveWritePath(const std::string& path) {
    SStart start = Start(path);
    // A path with no components names no file, so there is nothing to write to.
    if (start.parts.empty())
        return std::string();
    std::string result;
    if (FindExisting(start.base, start.parts, 0, result))
        return result;
    result = start.base;
    for (std::size_t i = 0; i < start.parts.size(); ++i) {
        const std::string& part = start.parts[i];
        if (part == ".")
            continue;
        bool isLast = i + 1 == start.parts.size();
        std::string found;
        // ".." is never looked up or created, only joined.
        if (part != ".." && FindComponent(result, part, found)) {
            result = Join(result, found);
            continue;
        }
        result = Join(result, part);
        // The last component is the file itself, so it is joined but not created as a folder.
        if (isLast || part == "..")
            continue;
        std::error_code error;
        fs::create_directory(result, error);
        // Either an error or anything other than a folder at that name ends the walk with an empty
        // result.
        if (error || !fs::is_directory(result, error))
            return std::string();
    }
    return result;
}

bool IsContainedFileName(const std::string& name) {
    if (name.empty() || name[0] == '\\' || name[0] == '/')
        return false;
    // Any colon refuses the name, which covers a drive letter such as "C:".
    if (name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound is <= so that a trailing empty segment is also visited. Only a component that is
    // exactly ".." fails: "a\..\b" is refused, while "a..b" is kept.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}
