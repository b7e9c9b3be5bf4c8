/*
 * Spells floats, ints and names for level sources and reads them back. Floats use std::to_chars
 * and std::from_chars, which give the shortest text that round-trips, with not-a-number values
 * carried as raw bits. Names are escaped byte by byte and then given to CPTokenizer::QuoteField,
 * and ParseName undoes only those escapes.
 */
#include "level/LevelText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/ToolText.h"
#include "Core/Base/PTokenizer.h"

namespace leveltext {

using tooltext::HexDigit;

std::string FormatFloat(float value) {
    if (std::isnan(value)) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        char text[16];
        // A NaN whose bits are 0x7fc00000 prints as "=7fc00000"; the "=", eight digits and the
        // terminator fit in the 16-byte buffer.
        std::snprintf(text, sizeof text, "=%08x", bits);
        return text;
    }
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool ParseFloat(const std::string& text, float* value) {
    if (!text.empty() && text[0] == '=') {
        // Only "=" with exactly 8 digits is taken; shorter or longer raw-bit forms are refused,
        // not padded.
        if (text.size() != 9)
            return false;
        std::uint32_t bits = 0;
        for (std::size_t i = 1; i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                return false;
            // Digits fill from the most significant end, matching the %08x spelling.
            bits = (bits << 4) | static_cast<std::uint32_t>(digit);
        }
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars takes a leading minus but not a plus, so the plus is skipped here; a lone
    // "+" leaves nothing and fails the first != last test.
    if (first != last && *first == '+')
        ++first;
    const std::from_chars_result result = std::from_chars(first, last, *value);
    return first != last && result.ec == std::errc() && result.ptr == last;
}

bool ParseInt(const std::string& text, std::int32_t* value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    const std::from_chars_result result = std::from_chars(first, last, *value);
    return first != last && result.ec == std::errc() && result.ptr == last;
}

std::string FormatName(const std::string& name) {
    std::string escaped;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A blank is escaped only as the first or last byte: "a b " becomes "a b\x20", with the
        // inner blank left for the quoting.
        const bool isEdgeBlank = c == ' ' && (i == 0 || i + 1 == name.size());
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c < 0x20 || c == 0x7f || c == '/' || isEdgeBlank) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            escaped += code;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    if (escaped.empty())
        return "\"\"";
    return CPTokenizer::QuoteField(escaped, " ");
}

bool ParseName(const std::string& field, std::string* name) {
    name->clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == '\\') {
            // A doubled backslash gives one backslash: c already holds it, so only the index moves
            // past the second.
            if (i + 1 < field.size() && field[i + 1] == '\\') {
                ++i;
            } else if (i + 3 < field.size() && field[i + 1] == 'x' && HexDigit(field[i + 2]) >= 0 &&
                       HexDigit(field[i + 3]) >= 0) {
                c = static_cast<char>(HexDigit(field[i + 2]) * 16 + HexDigit(field[i + 3]));
                i += 3;
            } else {
                return false;
            }
        }
        if (c == '\0')
            return false;
        name->push_back(c);
    }
    return true;
}

}
