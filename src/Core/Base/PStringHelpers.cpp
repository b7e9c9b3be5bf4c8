/*
 * Byte-wise helpers that trim, check and change the case of text in place; only the ASCII letters
 * and the four IsSpace blanks are treated specially, and nothing allocates.
 */
#include "Core/Base/PStringHelpers.h"

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string& TrimString(std::string& text) {
    std::string::size_type begin = 0;
    while (begin < text.size() && IsSpace(text[begin]))
        ++begin;
    // Leading blanks go first, so the end scan runs on the shorter text; an all-blank text is
    // empty after this erase and the second loop does nothing.
    text.erase(0, begin);
    std::string::size_type end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    text.erase(end);
    return text;
}

bool IsNumberString(const std::string& text) {
    for (char c : text) {
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-')
            return false;
    }
    return true;
}

bool IsIntegerString(const std::string& text) {
    for (char c : text) {
        if (!(c >= '0' && c <= '9') && c != '-')
            return false;
    }
    return true;
}

std::string& StringToLower(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string& StringToUpper(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}
