#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/System/WinTypes.h"

// One file assembled in memory and written whole in one go (config.cfg, Actions.cfg, saves, the
// records file). Same binary conventions as CPInputFile; reals are written with Write of their
// four bytes.
class CPOutputFile {
public:
    // The path as the game names it; it is resolved without regard to letter case when saved,
    // so an existing file of any case is the one replaced. Missing folders are created.
    CPOutputFile(const std::string& path, bool scrambled = false);

    // Each appends to the buffer and returns 0.
    HRESULT Write(const void* data, DWORD count);
    HRESULT WriteInt(std::int32_t value);
    // The byte count as an integer, then the bytes, no terminator.
    HRESULT WriteString(const std::string& text);

    // Writes the buffer (scrambled when the flag is set; the buffer itself stays plain) through a
    // temporary file renamed over the target. 0; E_ACCESSDENIED when the folder cannot be made or
    // takes no new file; E_FAIL when the file could not be written in full. On failure the
    // previous file is left as it was.
    HRESULT Save();

    const std::vector<BYTE>& GetBuffer() const { return m_buffer; }
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    bool m_scrambled;
    std::vector<BYTE> m_buffer;
};
