#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Math/D3DXTypes.h"

// Reads the little-endian records of a binary file held in memory (level files, the records
// file, save games) without ever passing the end of the bytes. The first fault (a value that
// runs past the end, a negative or oversized length or count) fails the cursor for good: the
// error names what was being read and the byte it started at, every later read gives 0 or
// empty and moves nothing, so a reader can read a whole record and test IsOk once.
class CPByteCursor {
public:
    // The bytes are not copied and must outlive the cursor.
    CPByteCursor(const void* data, std::size_t size);

    bool IsOk() const { return m_error.empty(); }
    const std::string& GetError() const { return m_error; }
    std::size_t GetLeft() const { return m_size - m_position; }
    std::size_t GetPosition() const { return m_position; }

    // Fails the cursor with "<what> at byte <position>"; a cursor already failed keeps its
    // first error.
    void Fail(const std::string& what);
    // Puts the record a fault was found in before the error ("object 3: name runs past ...").
    void PrefixError(const std::string& record);

    // Takes count bytes for what, or fails naming it (null then).
    const std::uint8_t* Take(std::size_t count, const char* what);
    std::int32_t Int(const char* what);
    float Float(const char* what);
    D3DXVECTOR3 Vector(const char* what);
    // A string stored as an int32 count and that many bytes. Bytes keeps them all (so the text
    // writes back the same); String ends the text at the first zero byte among them. Both pass
    // all the stored bytes.
    std::string Bytes(const char* what);
    std::string String(const char* what);
    // A record count: 0 for counts of 0 or less. Fails when even the smallest records of that
    // number cannot fit, so a hostile count never reserves memory.
    std::size_t Count(const char* what, std::size_t minRecordBytes);

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    std::string m_error;
};
