/*
 * Loads one data file whole into a zero-terminated byte buffer, trying the disk first and then the
 * packs in `g_packs` order, and then hands out little-endian values from it through a read
 * position. `Load` empties the buffer, and then `LoadLoose` or `LoadPacked` fills it. `Resize`
 * always keeps one extra zero byte that `GetSize` leaves out. `Read` is the bounds check behind
 * `ReadInt` and `ReadFloat`. `ReadString` checks its own count, and it shares the lasting past-end
 * flag with `Read`.
 */
#include "Core/Base/PInputFile.h"

#include <cstring>
#include <limits>

#include "Core/Base/PLog.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PScrambler.h"
#include "Platform/System/DataFile.h"
#include "Platform/System/PathResolver.h"

namespace {

// Only A to Z change; every other byte, non-ASCII included, is kept as is, so the key matches the
// lower-cased keys that pack directories store.
std::string LowerAscii(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Largest file the 32-bit sizes of the interface can describe.
constexpr long MAX_FILE_SIZE = static_cast<long>(std::numeric_limits<std::int32_t>::max());

}

// The lower-cased path is both the name handed to ResolveReadPath and the key LoadPacked looks up
// in each pack.
CPInputFile::CPInputFile(const std::string& path, bool scrambled)
    : m_path(LowerAscii(path)), m_scrambled(scrambled) {}

const BYTE* CPInputFile::GetData() const { return m_data.data(); }

void CPInputFile::Resize(std::size_t size) {
    // Holds size + 1 zero bytes: for size 10 the vector has 11, GetSize reports 10, and the extra
    // zero is the terminator GetData promises.
    m_data.assign(size + 1, 0);
}

HRESULT CPInputFile::Load() {
    // Emptied first, so when neither disk nor any pack yields the file, the size is 0 and no data
    // from an earlier Load remains.
    Resize(0);
    // Only a file is read: a folder is none (as on the original platform), and a fifo or a
    // device is taken as missing. Anything else goes on to the packs.
    std::FILE* file = OpenDataFile("File", ResolveReadPath(m_path), "rb");
    // Once a disk file opens, its result is final: a failed read returns E_FAIL without trying the
    // packs.
    if (file) {
        HRESULT result = LoadLoose(file);
        std::fclose(file);
        return result;
    }
    return LoadPacked();
}

HRESULT CPInputFile::LoadLoose(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0)
        return E_FAIL;
    long size = std::ftell(file);
    // ftell gives -1 when it cannot tell the size; that and sizes beyond MAX_FILE_SIZE are refused
    // here.
    if (size < 0 || size > MAX_FILE_SIZE || std::fseek(file, 0, SEEK_SET) != 0) {
        LogWarning("File", "%s: size unknown or too large", QuoteForLog(m_path).c_str());
        return E_FAIL;
    }
    // Sized before reading, so a short read leaves the buffer at full size with the unread tail
    // zero.
    Resize(static_cast<std::size_t>(size));
    std::size_t got = std::fread(m_data.data(), 1, static_cast<std::size_t>(size), file);
    if (got != static_cast<std::size_t>(size)) {
        LogWarning("File", "%s: read %zu of %ld bytes", QuoteForLog(m_path).c_str(), got, size);
        return E_FAIL;
    }
    // Unscrambled only after a full read, and only when the constructor asked for it.
    if (m_scrambled)
        UnscrambleBuffer(m_data.data(), static_cast<std::size_t>(size));
    return S_OK;
}

HRESULT CPInputFile::LoadPacked() {
    // The first pack whose directory holds the key supplies the file; with g_packs sorted by
    // descending number, the highest-numbered one wins.
    for (const CPPack& pack : g_packs) {
        const SPPackEntry* entry = pack.Find(m_path);
        if (!entry)
            continue;
        std::FILE* file = OpenDataFile("Pack", ResolveReadPath(pack.GetPath()), "rb");
        if (!file)
            continue;   // the pack went away after mounting: the next one may hold the file
        // The entry's offset is already counted from the start of the pack file, so it is seeked
        // to directly.
        if (std::fseek(file, static_cast<long>(entry->offset), SEEK_SET) != 0) {
            std::fclose(file);
            return E_FAIL;
        }
        std::size_t size = static_cast<std::size_t>(entry->size);
        Resize(size);
        std::size_t got = std::fread(m_data.data(), 1, size, file);
        std::fclose(file);
        // Packed bytes are unscrambled whatever m_scrambled says.
        UnscrambleBuffer(m_data.data(), size);
        if (got != size) {
            LogWarning("File", "%s: read %zu of %zu bytes from %s", QuoteForLog(m_path).c_str(), got, size,
                       pack.GetPath().c_str());
            return E_FAIL;
        }
        return S_OK;
    }
    // Reached when no pack holds the key or every pack holding it failed to open.
    return E_FAIL;
}

HRESULT CPInputFile::Read(void* destination, DWORD count) {
    // With size 10 and position 8, left is 2, so a 4-byte read fails.
    std::size_t left = GetSize() - m_position;
    if (count > left) {
        // The whole destination is zeroed, so values read past the end come out as 0 rather than
        // stale memory.
        std::memset(destination, 0, count);
        m_position = GetSize();
        m_readPastEnd = true;
        return E_FAIL;
    }
    if (count > 0)
        std::memcpy(destination, m_data.data() + m_position, count);
    m_position += count;
    return S_OK;
}

std::int32_t CPInputFile::ReadInt() {
    BYTE bytes[4];
    Read(bytes, 4);
    // Built byte by byte, so the host's byte order plays no part: 01 00 00 00 gives 1 and FF FF FF
    // FF gives -1.
    std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                          (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

float CPInputFile::ReadFloat() {
    std::int32_t bits = ReadInt();
    float value;
    // Copies the bit pattern unchanged: 0x3F800000 reads as 1.0f.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string CPInputFile::ReadString() {
    std::int32_t count = ReadInt();
    std::size_t left = GetSize() - m_position;
    // The count is checked against the bytes after the count itself: with 6 left, 6 succeeds and 7
    // fails.
    if (count < 0 || static_cast<std::size_t>(count) > left) {
        m_position = GetSize();
        m_readPastEnd = true;
        return std::string();
    }
    const char* start = reinterpret_cast<const char*>(m_data.data() + m_position);
    m_position += static_cast<DWORD>(count);
    // Stored count 5 with bytes "ab", zero, "cd" yields "ab", while the position still moves past
    // all 5.
    const void* zero = std::memchr(start, 0, static_cast<std::size_t>(count));
    return std::string(start, zero ? static_cast<const char*>(zero) : start + count);
}
