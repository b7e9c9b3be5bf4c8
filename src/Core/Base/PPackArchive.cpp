/*
 * Mounts the game*.dat pack archives of the data folder and looks up packed files by lower-cased
 * path. `MountPacks` fills `g_packs`, and `Open` reads each pack's 8-byte header (magic, directory
 * size) and its scrambled directory. `ParsePackDirectory` walks that directory recursively into
 * one flat map from file key to absolute offset and size. The packs are then sorted highest number
 * first. `Find` and `FindPackedFile` answer lookups, and `ReadEntry` reopens the pack file for
 * each read.
 */
#include "Core/Base/PPackArchive.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Core/Base/PFileFinder.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PScrambler.h"
#include "Platform/System/DataFile.h"
#include "Platform/System/PathResolver.h"

// Mounted packs, highest number first once MountPacks has sorted them; lookups scan in this order
// and stop at the first hit.
std::vector<CPPack> g_packs;

namespace {

// No real tree comes near this; it bounds the recursion a hostile directory could ask for.
constexpr int MAX_FOLDER_DEPTH = 256;
// Nor this: every key repeats its folders' names, so a long folder name over many children would
// otherwise cost their product in memory.
constexpr std::size_t MAX_KEY_LENGTH = 1024;

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The standard atoi reading (blanks, sign, leading digits; 0 without digits), clamped instead of
// overflowing.
int ReadPackNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap keeps long digit strings from overflowing and still lets "-2147483648" negate to
        // INT_MIN; "99999999999" ends at INT_MAX after the clamp.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// rfind from position 0 can only match at the start: "game1.dat" starts with "game".
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& text, const char* suffix) {
    std::size_t length = std::strlen(suffix);
    // Text shorter than the suffix is false before any compare.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

struct SCursor {
    const BYTE* pos;
    const BYTE* end;
};

bool ReadInt32(SCursor& cursor, std::int32_t& value) {
    // Fails without moving the cursor when fewer than 4 bytes remain.
    if (cursor.end - cursor.pos < 4)
        return false;
    std::uint32_t bits = static_cast<std::uint32_t>(cursor.pos[0]) | (static_cast<std::uint32_t>(cursor.pos[1]) << 8) |
                         (static_cast<std::uint32_t>(cursor.pos[2]) << 16) |
                         (static_cast<std::uint32_t>(cursor.pos[3]) << 24);
    value = static_cast<std::int32_t>(bits);
    cursor.pos += 4;
    return true;
}

// State shared by one directory walk: the base that stored offsets count from, the pack size they
// must fit, the flat result and the first fault met.
struct SDirectoryParse {
    std::int64_t dataStart;   // 8 + D
    std::int64_t packSize;
    std::unordered_map<std::string, SPPackEntry> directory;
    const char* fault = nullptr;
};

// Reads one entry at the cursor and, for a folder, its children; files go into the parse's
// directory under their lower-cased keys, a later entry replacing an earlier one of the same key.
// False, with the fault named, when the entry does not fit the directory or the pack.
bool ParsePackDirectory(SCursor& cursor, const std::string& prefix, SDirectoryParse& parse, int depth) {
    std::int32_t length = 0;
    // The name length must be non-negative and fit the directory bytes left before any string is
    // built from it.
    if (!ReadInt32(cursor, length) || length < 0 || cursor.end - cursor.pos < length) {
        parse.fault = "entry runs past the directory";
        return false;
    }
    // A prefix of 1000 bytes refuses a name of 25.
    if (prefix.size() + static_cast<std::size_t>(length) > MAX_KEY_LENGTH) {
        parse.fault = "path longer than any real one";
        return false;
    }
    std::string path = prefix + std::string(reinterpret_cast<const char*>(cursor.pos), static_cast<std::size_t>(length));
    cursor.pos += length;
    std::int32_t offset = 0;
    std::int32_t size = 0;
    std::int32_t children = 0;
    if (!ReadInt32(cursor, offset) || !ReadInt32(cursor, size) || !ReadInt32(cursor, children)) {
        parse.fault = "entry runs past the directory";
        return false;
    }
    // A negative offset marks a folder: its size is not used, its children follow at once, and
    // each gets this path plus a backslash as prefix, so "Data" holding "a.bmp" gives the key
    // "data\a.bmp". A children count of 0 or less makes an empty folder.
    if (offset < 0) {
        // The root entry is at depth 0; a folder at depth 256 is refused before its children are
        // read.
        if (depth >= MAX_FOLDER_DEPTH) {
            parse.fault = "folders nested too deeply";
            return false;
        }
        path += '\\';
        for (std::int32_t i = 0; i < children; ++i) {
            if (!ParsePackDirectory(cursor, path, parse, depth + 1))
                return false;
        }
        return true;
    }
    // A 100-byte directory gives a base of 108; offset 20 and size 50 start at 128 and are
    // accepted only if 178 does not exceed packSize. The 64-bit sum cannot overflow.
    std::int64_t start = parse.dataStart + offset;
    if (size < 0 || start + size > parse.packSize) {
        parse.fault = "file lies outside the pack";
        return false;
    }
    parse.directory[LowerAscii(path)] = SPPackEntry{start, size};
    return true;
}

}

CPPack::CPPack(int number, const std::string& path) : m_number(number), m_path(path) {}

HRESULT CPPack::Open() {
    // Cleared first, so a pack that fails stays mounted with an empty directory and Find returns
    // null for every key.
    m_directory.clear();
    std::FILE* file = OpenDataFile("Pack", ResolveReadPath(m_path), "rb");
    if (!file) {
        LogWarning("Pack", "%s: cannot open", m_path.c_str());
        return E_FAIL;
    }
    long packSize = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        packSize = std::ftell(file);
    BYTE header[8] = {};
    // An unknown size, failed seek or short read all count as not a pack; the header stays zero,
    // so the two reads below still succeed.
    bool gotHeader = packSize >= 0 && std::fseek(file, 0, SEEK_SET) == 0 && std::fread(header, 1, 8, file) == 8;
    SCursor headerCursor{header, header + 8};
    std::int32_t magic = 0;
    std::int32_t directorySize = 0;
    ReadInt32(headerCursor, magic);
    ReadInt32(headerCursor, directorySize);
    if (!gotHeader || static_cast<std::uint32_t>(magic) != PACK_MAGIC) {
        std::fclose(file);
        LogWarning("Pack", "%s: not a pack (wrong magic)", m_path.c_str());
        return E_FAIL;
    }
    // Read as unsigned, a negative stored size becomes huge and fails the check against packSize -
    // 8.
    std::uint32_t d = static_cast<std::uint32_t>(directorySize);
    if (static_cast<std::int64_t>(d) > static_cast<std::int64_t>(packSize) - 8) {
        std::fclose(file);
        LogWarning("Pack", "%s: directory of %u bytes runs past the end of the pack, archive skipped",
                   m_path.c_str(), d);
        return E_FAIL;
    }
    std::vector<BYTE> directory(d);
    bool gotDirectory = std::fread(directory.data(), 1, d, file) == d;
    std::fclose(file);
    if (!gotDirectory) {
        LogWarning("Pack", "%s: directory unreadable, archive skipped", m_path.c_str());
        return E_FAIL;
    }
    // The directory is scrambled on disk and must be unscrambled before parsing.
    UnscrambleBuffer(directory.data(), directory.size());

    SDirectoryParse parse{8 + static_cast<std::int64_t>(d), packSize, {}, nullptr};
    SCursor cursor{directory.data(), directory.data() + directory.size()};
    // Exactly one root entry is read, with an empty prefix at depth 0; bytes after it are not
    // looked at.
    if (!ParsePackDirectory(cursor, std::string(), parse, 0)) {
        LogWarning("Pack", "%s: bad directory (%s), archive skipped", m_path.c_str(), parse.fault);
        return E_FAIL;
    }
    // Replaced only after a full parse, so a bad directory never leaves a partial map.
    m_directory = std::move(parse.directory);
    return S_OK;
}

const SPPackEntry* CPPack::Find(const std::string& key) const {
    auto it = m_directory.find(key);
    // The pointer stays valid until the map is changed again, as by the next Open.
    return it == m_directory.end() ? nullptr : &it->second;
}

bool CPPack::ReadEntry(const SPPackEntry& entry, std::vector<BYTE>& bytes) const {
    // Sized first, so the caller gets entry.size bytes even when the read fails.
    bytes.assign(static_cast<std::size_t>(entry.size), 0);
    std::FILE* file = OpenDataFile("Pack", ResolveReadPath(m_path), "rb");
    if (!file)
        return false;
    // The pack is reopened on every call; no handle is kept between reads.
    bool ok = std::fseek(file, static_cast<long>(entry.offset), SEEK_SET) == 0 &&
              std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    UnscrambleBuffer(bytes.data(), bytes.size());
    return ok;
}

HRESULT MountPacks() {
    g_packs.clear();
    HRESULT result = S_OK;
    CPFileFinder finder("data\\*.*");
    // With no entries to list, no pack is mounted and the result is still S_OK.
    if (FAILED(finder.FindFirst()))
        return result;
    do {
        const std::string& name = finder.GetName();
        // Only non-folder names starting with "game" and ending in "dat" are taken.
        if (finder.IsFolder() || !StartsWith(name, "game") || !EndsWith(name, "dat"))
            continue;
        // The digits lie between "game" and the last four characters: "game12.dat" gives substr(4,
        // 2), "12", so number 12; "game.dat" gives "" and number 0.
        std::string digits = name.size() > 8 ? name.substr(4, name.size() - 8) : std::string();
        g_packs.emplace_back(ReadPackNumber(digits), "Data\\" + name);
        // A pack that fails to open stays in the list, mounting goes on, and the overall result
        // becomes E_FAIL.
        if (FAILED(g_packs.back().Open()))
            result = E_FAIL;
    } while (finder.FindNext());
    // Stable: packs of equal number keep the finder's (name) order.
    std::stable_sort(g_packs.begin(), g_packs.end(),
                     [](const CPPack& a, const CPPack& b) { return a.GetNumber() > b.GetNumber(); });
    return result;
}

// Destroys every pack, so pointers returned by Find or FindPackedFile are no longer valid.
void UnmountPacks() { g_packs.clear(); }

// entry may be null when only the pack is wanted; on a miss it is left untouched and null is
// returned.
const CPPack* FindPackedFile(const std::string& key, const SPPackEntry** entry) {
    for (const CPPack& pack : g_packs) {
        if (const SPPackEntry* found = pack.Find(key)) {
            if (entry)
                *entry = found;
            return &pack;
        }
    }
    return nullptr;
}
