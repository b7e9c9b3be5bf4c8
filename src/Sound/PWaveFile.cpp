/*
 * Reads a RIFF WAVE file whole into memory and exposes its format and the bytes of its "data"
 * chunk. Open reads the file, ReadHeader checks the RIFF and WAVE tags and parses "fmt ", and
 * ResetFile locates "data" and sets the read position; Read then copies forward from that
 * position. Every offset is bounded by m_riffEnd, which never exceeds the file size, so lying
 * chunk sizes can end a search or shorten a read but never read past the buffer. Close resets
 * every member, so a failed Open leaves the object as if never opened.
 */
#include "Sound/PWaveFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Core/Base/PLog.h"
#include "Platform/System/DataFile.h"
#include "Platform/System/PathResolver.h"

namespace {
// A chunk header is a 4-byte id followed by a 4-byte little-endian body size.
constexpr size_t CHUNK_HEADER = 8;

// WAVE_FORMAT_EXTENSIBLE: 22 extra bytes (valid bits, channel mask), then the sub-format GUID.
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
constexpr WORD EXTENSIBLE_EXTRA = 22;
constexpr size_t SUB_FORMAT_OFFSET = 6;   // within the extra bytes
// KSDATAFORMAT_SUBTYPE_PCM as stored in a file.
constexpr BYTE PCM_SUB_FORMAT[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// Little-endian, as RIFF stores every number, whatever the host's byte order.
DWORD ReadU32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

WORD ReadU16(const BYTE* p) {
    return static_cast<WORD>(p[0] | p[1] << 8);
}

bool ReadWholeFile(const std::string& hostPath, std::vector<BYTE>& out) {
    // Only a regular file is read; a folder, which an empty file name names (Data\Sounds
    // itself), is refused too.
    std::FILE* file = OpenDataFile("Sound", hostPath, "rb");
    if (!file)
        return false;
    // ftell's -1 on failure is turned into a failed read instead of a huge resize.
    bool isOk = std::fseek(file, 0, SEEK_END) == 0;
    long size = isOk ? std::ftell(file) : -1;
    isOk = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (isOk) {
        out.resize(static_cast<size_t>(size));
        // A short read fails the whole file; nothing partial is kept as wave data.
        isOk = std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    std::fclose(file);
    return isOk;
}
}

// The format argument is not used in read mode.
HRESULT CPWaveFile::Open(const char* path, const WAVEFORMATEX*, DWORD mode) {
    if (mode != WAVEFILE_READ)
        return E_NOTIMPL;
    if (!path)
        return E_INVALIDARG;
    Close();
    // The executable carries no "WAVE" or "WAV" resources to fall back on: a file missing on
    // disk does not load.
    if (!ReadWholeFile(ResolveReadPath(path), m_file)) {
        LogWarning("Sound", "%s: cannot be read", QuoteForLog(path).c_str());
        Close();
        return E_FAIL;
    }
    // Set before ReadHeader and ResetFile, because ResetFile refuses to run on a file not marked
    // open.
    m_isOpen = true;
    if (!ReadHeader(path)) {
        Close();
        return E_FAIL;
    }
    if (FAILED(ResetFile())) {
        LogWarning("Sound", "%s: no \"data\" chunk", QuoteForLog(path).c_str());
        Close();
        return E_FAIL;
    }
    return S_OK;
}

bool CPWaveFile::FindChunk(const char id[4], size_t* bodyOffset, DWORD* size) const {
    // Offsets are 64-bit sums of 32-bit sizes, so a lying size can only end the walk.
    unsigned long long offset = 12;
    // The whole 8-byte header must lie inside the RIFF body; the body itself may run past it, and
    // the callers check that.
    while (offset + CHUNK_HEADER <= m_riffEnd) {
        const BYTE* header = m_file.data() + offset;
        DWORD chunkSize = ReadU32(header + 4);
        if (std::memcmp(header, id, 4) == 0) {
            *bodyOffset = static_cast<size_t>(offset + CHUNK_HEADER);
            *size = chunkSize;
            return true;
        }
        // Odd bodies carry one pad byte: a chunk of size 5 moves the walk 8 + 5 + 1 = 14 bytes on.
        offset += CHUNK_HEADER + chunkSize + (chunkSize & 1);
    }
    return false;
}

bool CPWaveFile::ReadHeader(const std::string& path) {
    m_hasFormat = false;
    m_formatExtra.clear();
    if (m_file.size() < 12 || std::memcmp(m_file.data(), "RIFF", 4) != 0 ||
        std::memcmp(m_file.data() + 8, "WAVE", 4) != 0) {
        LogWarning("Sound", "%s: not a RIFF WAVE file", QuoteForLog(path).c_str());
        return false;
    }
    // For example, a RIFF size of 1000 in a 600-byte file gives m_riffEnd 600; a file longer than
    // its RIFF chunk ends the walk at 8 + the RIFF size.
    m_riffEnd = static_cast<size_t>(std::min<unsigned long long>(
        CHUNK_HEADER + static_cast<unsigned long long>(ReadU32(m_file.data() + 4)), m_file.size()));

    size_t fmtOffset = 0;
    DWORD fmtSize = 0;
    if (!FindChunk("fmt ", &fmtOffset, &fmtSize)) {
        LogWarning("Sound", "%s: no \"fmt \" chunk", QuoteForLog(path).c_str());
        return false;
    }
    // A chunk long enough by its header but cut off by the end of the file is refused as well.
    if (fmtSize < 16 || fmtOffset + 16 > m_file.size()) {
        LogWarning("Sound", "%s: \"fmt \" chunk of %u bytes is too short", QuoteForLog(path).c_str(), fmtSize);
        return false;
    }
    const BYTE* fmt = m_file.data() + fmtOffset;
    m_format.wFormatTag = ReadU16(fmt);
    m_format.nChannels = ReadU16(fmt + 2);
    m_format.nSamplesPerSec = ReadU32(fmt + 4);
    m_format.nAvgBytesPerSec = ReadU32(fmt + 8);
    m_format.nBlockAlign = ReadU16(fmt + 12);
    m_format.wBitsPerSample = ReadU16(fmt + 14);
    m_format.cbSize = 0;
    // PCM ignores any bytes beyond the first 16, and cbSize stays 0 for it.
    if (m_format.wFormatTag != WAVE_FORMAT_PCM && fmtSize > 16) {
        // The extra format bytes of a compressed format must lie inside the chunk.
        size_t available = std::min<size_t>(fmtSize, m_file.size() - fmtOffset);
        WORD extra = available >= 18 ? ReadU16(fmt + 16) : 0;
        // cbSize plus its own 2 bytes must fit: with a 40-byte chunk, up to 22 extra bytes are
        // accepted.
        if (available < 18 || 18u + extra > available) {
            LogWarning("Sound", "%s: \"fmt \" chunk cut short", QuoteForLog(path).c_str());
            return false;
        }
        m_format.cbSize = extra;
        m_formatExtra.assign(fmt + 18, fmt + 18 + extra);
    }
    // Many writers tag ordinary PCM as extensible (multi-channel masks, 24-bit tools); its
    // samples are laid out as plain PCM, so it is handed on as such.
    if (m_format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && m_formatExtra.size() >= EXTENSIBLE_EXTRA &&
        std::memcmp(m_formatExtra.data() + SUB_FORMAT_OFFSET, PCM_SUB_FORMAT, sizeof PCM_SUB_FORMAT) == 0) {
        m_format.wFormatTag = WAVE_FORMAT_PCM;
        m_format.cbSize = 0;
        m_formatExtra.clear();
    }
    m_hasFormat = true;
    return true;
}

HRESULT CPWaveFile::ResetFile() {
    if (!m_isOpen)
        return CO_E_NOTINITIALIZED;
    size_t offset = 0;
    DWORD size = 0;
    if (!FindChunk("data", &offset, &size))
        return E_FAIL;
    m_dataOffset = offset;
    m_dataSize = size;
    // Remaining starts at the claimed size even when the file holds fewer bytes; Read limits by
    // both.
    m_dataRemaining = size;
    m_readOffset = offset;
    return S_OK;
}

HRESULT CPWaveFile::Read(BYTE* destination, DWORD size, DWORD* count) {
    if (!destination || !count)
        return E_INVALIDARG;
    *count = 0;
    if (!m_isOpen)
        return CO_E_NOTINITIALIZED;
    // The read position can lie past the end when the claimed data runs beyond the file; then
    // nothing is present.
    size_t present = m_readOffset < m_file.size() ? m_file.size() - m_readOffset : 0;
    size_t take = std::min<size_t>({size, m_dataRemaining, present});
    if (take > 0)
        std::memcpy(destination, m_file.data() + m_readOffset, take);
    m_readOffset += take;
    // The cast cannot lose bytes, since take is at most m_dataRemaining.
    m_dataRemaining -= static_cast<DWORD>(take);
    *count = static_cast<DWORD>(take);
    return S_OK;
}

HRESULT CPWaveFile::Close() {
    // Swapping with an empty vector frees the file's memory, which clear would keep allocated.
    std::vector<BYTE>().swap(m_file);
    m_isOpen = false;
    m_hasFormat = false;
    m_formatExtra.clear();
    m_riffEnd = 0;
    m_dataOffset = 0;
    m_dataSize = 0;
    m_dataRemaining = 0;
    m_readOffset = 0;
    return S_OK;
}
