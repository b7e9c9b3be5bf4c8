/*
 * Builds a pack archive in memory from a tree of named nodes and writes it to disk. AddFile and
 * AddFolder grow one rooted tree, matching names without regard to ASCII letter case. Build walks
 * that tree depth first through AppendDirectory, which emits the directory records and collects
 * each distinct file body once. Build then lays out the magic, the directory size, the scrambled
 * directory and each scrambled body. Build leaves the tree unchanged, so it can run any number of
 * times, and Save rejects a pack past the signed 32-bit limit before writing it.
 */
#include "Core/Base/PPackWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <system_error>

#include "Core/Base/PPackArchive.h"
#include "Core/Base/PScrambler.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/System/DataFile.h"

namespace {

// Only A to Z are folded; every other byte, UTF-8 included, must match exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The size check comes first, so std::equal never reads past the end of b.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Components between separators, empty ones included so that the caller can reject them.
std::vector<std::string> SplitKey(const std::string& key) {
    // Starting with one empty component makes "" give {""}, which is rejected; "a\\b" gives
    // {"a","b"}, and "a\\\\b" or a trailing separator leave an empty component.
    std::vector<std::string> parts(1);
    for (char c : key) {
        if (c == '\\' || c == '/')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Low byte first: -1 becomes FF FF FF FF and 0x1234 becomes 34 12 00 00.
void AppendInt(std::vector<BYTE>& out, std::int32_t value) {
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<BYTE>(bits >> shift));
}

bool ReadHostFile(const std::filesystem::path& path, std::vector<BYTE>& bytes) {
    std::FILE* file = OpenDataFile("Pack", path.string(), "rb");
    if (!file)
        return false;
    bytes.clear();
    BYTE chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // A zero from fread means either end of file or an error; ferror tells them apart, so a read
    // cut short returns false even though some bytes were kept.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}

// The first key fixes the root: its first component names the root, and one component makes it a
// file, more make it a folder. For example, "Data\\a.txt" creates the folder root "Data";
// "data\\b.txt" is then accepted, while "Other\\c" and plain "Data" are refused.
bool CPPackWriter::AddFile(const std::string& key, const std::vector<BYTE>& bytes) {
    std::vector<std::string> parts = SplitKey(key);
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& part) { return part.empty(); }))
        return false;
    bool singleFile = parts.size() == 1;
    if (!m_hasRoot) {
        m_root = SNode{parts[0], !singleFile, {}, {}};
        m_hasRoot = true;
    } else if (!EqualsIgnoringCase(m_root.name, parts[0]) || m_root.isFolder == singleFile) {
        return false;
    }
    if (singleFile) {
        m_root.bytes = bytes;
        return true;
    }
    SNode* folder = &m_root;
    // Each middle component descends into a folder or creates one; the last component creates or
    // replaces a file.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        bool isLast = i + 1 == parts.size();
        auto it = std::find_if(folder->children.begin(), folder->children.end(),
                               [&](const SNode& child) { return EqualsIgnoringCase(child.name, parts[i]); });
        if (it == folder->children.end()) {
            folder->children.push_back(SNode{parts[i], !isLast, isLast ? bytes : std::vector<BYTE>(), {}});
            // The pointer stays valid: the rest of this call only grows the new child's own
            // children, never the vector that holds it.
            folder = &folder->children.back();
            continue;
        }
        // isFolder equal to isLast means an existing file where more components follow, or an
        // existing folder at the last component.
        if (it->isFolder == isLast)
            return false;   // a file where a folder is wanted, or the reverse
        // A replaced file keeps the letter case of its first key.
        if (isLast)
            it->bytes = bytes;
        folder = &*it;
    }
    return true;
}

bool CPPackWriter::AddFolder(const std::string& hostFolder, const std::string& rootName) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(hostFolder, error))
        return false;
    // With no root yet, rootName becomes a folder root; if the root already has another name,
    // AddFile refuses each file and the call fails.
    if (!m_hasRoot) {
        m_root = SNode{rootName, true, {}, {}};
        m_hasRoot = true;
    }
    std::vector<fs::path> files;
    fs::recursive_directory_iterator it(hostFolder, error);
    if (error)
        return false;
    // increment(error) reports failures through error rather than an exception, and any failure
    // stops the walk.
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            return false;
        // Only regular files are taken, so empty subfolders never appear in the pack.
        if (it->is_regular_file(error))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());   // the same folder always gives the same pack
    for (const fs::path& path : files) {
        // For example, hostFolder "in" and file "in/Scripts/list.dat" give "Scripts\\list.dat",
        // then the key "Data\\Scripts\\list.dat".
        std::string relative = path.lexically_relative(hostFolder).generic_string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        std::vector<BYTE> bytes;
        // The first failure stops the loop; files added before it stay in the tree.
        if (!ReadHostFile(path, bytes) || !AddFile(rootName + "\\" + relative, bytes))
            return false;
    }
    return true;
}

// Writes a record of name length, name, offset, size and child count for each node, depth first,
// the layout the reader expects. The stored map is keyed by a file's whole contents. For example,
// files A (10 bytes), B (5 bytes) and C, equal to A, get offsets 0, 10 and 0, dataSize ends at 15,
// and only A and B are queued in files.
void CPPackWriter::AppendDirectory(const SNode& node, std::vector<BYTE>& directory, std::vector<const SNode*>& files,
                                   std::unordered_map<std::string, std::int64_t>& stored, std::int64_t& dataSize) {
    AppendInt(directory, static_cast<std::int32_t>(node.name.size()));
    directory.insert(directory.end(), node.name.begin(), node.name.end());
    if (node.isFolder) {
        // A folder's offset is -1 and its size 0.
        AppendInt(directory, -1);
        AppendInt(directory, 0);
        AppendInt(directory, static_cast<std::int32_t>(node.children.size()));
        for (const SNode& child : node.children)
            AppendDirectory(child, directory, files, stored, dataSize);
        return;
    }
    // Every file is scrambled from its own first byte, so files of equal bytes can share them.
    auto [entry, isNew] = stored.emplace(std::string(node.bytes.begin(), node.bytes.end()), dataSize);
    // The offset is cut to 32 bits here; Save refuses any pack large enough for that to matter.
    AppendInt(directory, static_cast<std::int32_t>(entry->second));
    AppendInt(directory, static_cast<std::int32_t>(node.bytes.size()));
    AppendInt(directory, 0);
    if (!isNew)
        return;
    files.push_back(&node);
    dataSize += static_cast<std::int64_t>(node.bytes.size());
}

std::vector<BYTE> CPPackWriter::Build() const {
    // Used only when nothing was added, so every pack has exactly one root entry.
    SNode emptyRoot{"data", true, {}, {}};
    std::vector<BYTE> directory;
    std::vector<const SNode*> files;
    std::unordered_map<std::string, std::int64_t> stored;
    std::int64_t dataSize = 0;
    AppendDirectory(m_hasRoot ? m_root : emptyRoot, directory, files, stored, dataSize);

    std::vector<BYTE> pack;
    pack.reserve(8 + directory.size() + static_cast<std::size_t>(dataSize));
    AppendInt(pack, static_cast<std::int32_t>(PACK_MAGIC));
    // The size is taken before scrambling, which changes no sizes.
    AppendInt(pack, static_cast<std::int32_t>(directory.size()));
    ScrambleBuffer(directory.data(), directory.size());
    pack.insert(pack.end(), directory.begin(), directory.end());
    // Bodies are appended in the order AppendDirectory first met them, the same order in which it
    // advanced dataSize, so each body lands at the offset its entries hold.
    for (const SNode* file : files) {
        std::size_t start = pack.size();
        pack.insert(pack.end(), file->bytes.begin(), file->bytes.end());
        // The pointer is taken after the insert, which may have moved the buffer; each body is
        // scrambled from key index 0.
        ScrambleBuffer(pack.data() + start, file->bytes.size());
    }
    return pack;
}

bool CPPackWriter::Save(const std::string& hostPath) const {
    // The whole pack is built in memory before its size can be checked.
    std::vector<BYTE> pack = Build();
    // Directory sizes and file offsets are signed 32-bit: a larger pack cannot be described.
    if (pack.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    return WriteFileAtomic(hostPath, pack.data(), pack.size());
}
