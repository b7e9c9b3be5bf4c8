#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/System/WinTypes.h"

// Save game files built by hand, field by field as the format describes them, so that the
// writer is checked against bytes it did not make.
namespace savefixtures {

inline std::string I32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
            static_cast<char>(bits >> 24)};
}

inline std::string F32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return I32(static_cast<std::int32_t>(bits));
}

inline std::string Text(const std::string& text) {
    return I32(static_cast<std::int32_t>(text.size())) + text;
}

inline std::string Stamp(const SYSTEMTIME& t) {
    std::string bytes;
    for (WORD field : {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds}) {
        bytes += static_cast<char>(field & 0xFF);
        bytes += static_cast<char>(field >> 8);
    }
    return bytes;
}

// A stamp on 14 December 2026, a Monday, at the given time of day.
inline SYSTEMTIME At(WORD hour, WORD minute, WORD second, WORD ms = 0) {
    return SYSTEMTIME{2026, 12, 1, 14, hour, minute, second, ms};
}

// A level block: medal, best time, second value and, with samples, the car name and the samples
// (each eight floats: position, orientation, time).
inline std::string Level(std::int32_t medal, float best, std::int32_t second, const std::string& car = "",
                         const std::vector<std::vector<float>>& samples = {}) {
    std::string bytes = I32(medal) + F32(best) + I32(second) + I32(static_cast<std::int32_t>(samples.size()));
    if (samples.empty())
        return bytes;
    bytes += Text(car);
    for (const std::vector<float>& sample : samples)
        for (float value : sample)
            bytes += F32(value);
    return bytes;
}

// A whole save; levels beyond those given are fresh (no medal, no time, second value 4).
inline std::string Save(const std::string& profile, const std::string& player, const SYSTEMTIME& stamp,
                        std::int32_t races, std::int32_t points, const std::vector<std::string>& levels = {}) {
    std::string bytes = Text(profile) + Text(player) + Stamp(stamp) + I32(races) + I32(points);
    for (std::size_t i = 0; i < 18; ++i)
        bytes += i < levels.size() ? levels[i] : Level(4, 0.0f, 4);
    return bytes;
}

}
