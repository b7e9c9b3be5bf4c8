/*
 * Collects bytes in memory through `Write`, `WriteInt` and `WriteString`, then `Save` hands the
 * whole buffer at once to `WriteFileAtomic` at the resolved path. Nothing reaches the disk before
 * `Save`, and `Save` may be repeated because the buffer is never changed.
 */
#include "Core/Base/POutputFile.h"

#include "Core/Base/PLog.h"
#include "Core/Base/PScrambler.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/System/PathResolver.h"

CPOutputFile::CPOutputFile(const std::string& path, bool scrambled) : m_path(path), m_scrambled(scrambled) {}

HRESULT CPOutputFile::Write(const void* data, DWORD count) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    // Appends at the end; a count of 0 adds nothing.
    m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    return S_OK;
}

HRESULT CPOutputFile::WriteInt(std::int32_t value) {
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    // The order CPInputFile::ReadInt reassembles: -1 becomes FF FF FF FF and 258 becomes 02 01 00
    // 00.
    BYTE bytes[4] = {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits >> 16),
                     static_cast<BYTE>(bits >> 24)};
    return Write(bytes, 4);
}

HRESULT CPOutputFile::WriteString(const std::string& text) {
    // "abc" becomes 03 00 00 00 followed by its three bytes.
    WriteInt(static_cast<std::int32_t>(text.size()));
    return Write(text.data(), static_cast<DWORD>(text.size()));
}

HRESULT CPOutputFile::Save() {
    std::string hostPath = ResolveWritePath(m_path);
    // An empty resolved path means the folder could not be created.
    if (hostPath.empty()) {
        LogWarning("File", "%s: cannot create its folder", QuoteForLog(m_path).c_str());
        return E_ACCESSDENIED;
    }
    // Scramble a copy: the buffer stays plain, so a second Save writes the same file.
    std::vector<BYTE> bytes = m_buffer;
    if (m_scrambled)
        ScrambleBuffer(bytes.data(), bytes.size());
    AtomicWriteFailure failure = AtomicWriteFailure::NONE;
    if (!WriteFileAtomic(hostPath, bytes.data(), bytes.size(), &failure)) {
        // Only the FOLDER kind maps to E_ACCESSDENIED; every other failure is E_FAIL.
        if (failure == AtomicWriteFailure::FOLDER) {
            LogWarning("File", "%s: its folder takes no new file", QuoteForLog(m_path).c_str());
            return E_ACCESSDENIED;
        }
        LogWarning("File", "%s: write failed, previous file kept", QuoteForLog(m_path).c_str());
        return E_FAIL;
    }
    return S_OK;
}
