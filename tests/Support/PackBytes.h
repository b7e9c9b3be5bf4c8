#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/System/WinTypes.h"

// Byte builders for pack fixtures written by hand, little-endian as the pack format is.
namespace packbytes {

inline std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

inline void AppendInt(std::vector<BYTE>& out, std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<BYTE>(static_cast<std::uint32_t>(value) >> shift));
}

// One directory entry: name length and bytes, offset (-1 for a folder), size, child count.
inline void AppendEntry(std::vector<BYTE>& out, const std::string& name, std::int32_t offset, std::int32_t size,
                        std::int32_t children) {
    AppendInt(out, static_cast<std::int32_t>(name.size()));
    for (char c : name)
        out.push_back(static_cast<BYTE>(c));
    AppendInt(out, offset);
    AppendInt(out, size);
    AppendInt(out, children);
}

}  // namespace packbytes
