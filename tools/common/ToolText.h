#pragma once
// Small helpers the data tools share: reading a whole file and reading hexadecimal digits.
#include <fstream>
#include <iterator>
#include <string>

namespace tooltext {

// The file's bytes; false when it cannot be opened or read.
inline bool ReadWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// The value of one hexadecimal digit, or -1.
inline int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace tooltext
