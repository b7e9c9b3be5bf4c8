#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/System/WinTypes.h"

// One data file read whole into memory: from disk first (the path resolved without regard to
// letter case), then from the mounted pack archives, so a loose file overrides a packed one.
// Plain class: construct, Load once, then either hand GetData/GetSize to a text reader (this
// object must outlive it) or read values in order with the Read family.
//
// Binary conventions: integers are 32-bit two's complement and reals 32-bit IEEE singles, both
// little-endian; a string is an integer byte count n followed by n bytes without terminator.
class CPInputFile {
public:
    // The path is stored lower-cased (ASCII letters only). The scramble flag unscrambles a
    // loose file after loading; packed files are always unscrambled.
    CPInputFile(const std::string& path, bool scrambled = false);

    // 0, or E_FAIL when the file is neither on disk nor in a pack, or when a loose or packed
    // file cannot be read in full (the data then keeps its full size, the unread part zero).
    // A loose file that exists is never replaced by a packed one, even when it fails to read;
    // on disk only a file counts (links followed): a folder, fifo or device is passed over.
    // The read position is not reset.
    HRESULT Load();

    // The loaded bytes. One zero byte always follows the last of them (not counted in
    // GetSize), so text parsers may stop at a terminator; never null.
    const BYTE* GetData() const;
    const char* GetText() const { return reinterpret_cast<const char*>(GetData()); }
    DWORD GetSize() const { return static_cast<DWORD>(m_data.size() - 1); }
    const std::string& GetPath() const { return m_path; }

    // Copies count bytes at the read position and advances past them; 0. A read that would pass
    // the end of the data copies nothing: the destination is zero-filled, the position moves to
    // the end, HasReadPastEnd becomes true and the result is E_FAIL.
    HRESULT Read(void* destination, DWORD count);
    // 0 after a read past the end.
    std::int32_t ReadInt();
    float ReadFloat();
    // Keeps the bytes up to the first zero among the n stored ones and moves past all n. A count
    // that is negative or larger than the bytes left yields "" and a read past the end.
    std::string ReadString();

    DWORD GetPosition() const { return m_position; }
    // True once the read position has reached the loaded size: nothing is left to read. Also
    // true for an empty or unloaded file and after a read past the end.
    bool IsAtEnd() const { return m_position >= GetSize(); }
    // True once any read ran past the end of the data; stays true.
    bool HasReadPastEnd() const { return m_readPastEnd; }

private:
    HRESULT LoadLoose(std::FILE* file);
    HRESULT LoadPacked();
    void Resize(std::size_t size);

    std::string m_path;
    bool m_scrambled;
    std::vector<BYTE> m_data{0};   // the loaded bytes plus one zero byte, see GetData
    DWORD m_position = 0;
    bool m_readPastEnd = false;
};
