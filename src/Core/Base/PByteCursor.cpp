/*
 * Reads fixed-size little-endian values through Take, which checks the bytes left and then
 * advances the position. Int builds on Take, and Float and Vector build on Int. Bytes, String and
 * Count first read an int32 length, then check it against what remains. The first fault records a
 * message and moves the position to the end, so every later read returns 0 or empty without
 * moving.
 */
#include "Core/Base/PByteCursor.h"

#include <cstdio>
#include <cstring>

CPByteCursor::CPByteCursor(const void* data, std::size_t size)
    : m_data(static_cast<const std::uint8_t*>(data)), m_size(size) {}

void CPByteCursor::Fail(const std::string& what) {
    // Keeps the first fault; after it the position sits at the end, so any later message would
    // only name the last byte.
    if (!m_error.empty())
        return;
    char offset[48];
    std::snprintf(offset, sizeof offset, " at byte %zu", m_position);
    m_error = what + offset;
    // No bytes are left now, so every later Take stops at the IsOk test.
    m_position = m_size;
}

void CPByteCursor::PrefixError(const std::string& record) {
    if (!m_error.empty())
        m_error = record + ": " + m_error;
}

const std::uint8_t* CPByteCursor::Take(std::size_t count, const char* what) {
    if (!IsOk())
        return nullptr;
    if (count > GetLeft()) {
        Fail(std::string(what) + " runs past the end of the data");
        return nullptr;
    }
    const std::uint8_t* bytes = m_data + m_position;
    m_position += count;
    return bytes;
}

std::int32_t CPByteCursor::Int(const char* what) {
    const std::uint8_t* b = Take(4, what);
    if (!b)
        return 0;
    // The bytes 01 00 00 80 give 0x80000001, which reads back as -2147483647.
    const std::uint32_t value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return static_cast<std::int32_t>(value);
}

float CPByteCursor::Float(const char* what) {
    const std::int32_t bits = Int(what);
    float value;
    // The int's bits become the float's bits; a failed read gives the bits of 0.0f.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

D3DXVECTOR3 CPByteCursor::Vector(const char* what) {
    D3DXVECTOR3 v;
    v.x = Float(what);
    v.y = Float(what);
    v.z = Float(what);
    return v;
}

std::string CPByteCursor::Bytes(const char* what) {
    const std::size_t start = m_position;
    const std::int32_t count = Int(what);
    if (!IsOk())
        return std::string();
    if (count < 0) {
        // Rewinds to the length field so the error names the byte where the string began.
        m_position = start;
        Fail(std::string(what) + " has a negative length");
        return std::string();
    }
    if (static_cast<std::size_t>(count) > GetLeft()) {
        m_position = start;
        Fail(std::string(what) + " is longer than the bytes left");
        return std::string();
    }
    const char* text = reinterpret_cast<const char*>(m_data + m_position);
    m_position += static_cast<std::size_t>(count);
    return std::string(text, static_cast<std::size_t>(count));
}

std::string CPByteCursor::String(const char* what) {
    std::string text = Bytes(what);
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

std::size_t CPByteCursor::Count(const char* what, std::size_t minRecordBytes) {
    const std::size_t start = m_position;
    const std::int32_t count = Int(what);
    if (!IsOk() || count <= 0)
        return 0;
    // The product is widened so a large count times the record size is compared without wrapping:
    // 1,000,000 records of at least 12 bytes need 12,000,000 bytes left.
    if (static_cast<std::uint64_t>(count) * minRecordBytes > GetLeft()) {
        m_position = start;
        Fail(std::string(what) + " " + std::to_string(count) + " needs more bytes than are left");
        return 0;
    }
    return static_cast<std::size_t>(count);
}
