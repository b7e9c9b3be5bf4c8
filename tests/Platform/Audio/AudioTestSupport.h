#pragma once
// Shared fixtures of the sound tests: a temporary folder, WAV files built in memory chunk by
// chunk, and an OpenAL Soft configuration installed before the library first reads it.
//
// Every test process runs OpenAL Soft on its wave-file back end, which mixes in real time into
// a WAV file instead of a sound card, so a test can check what reached the output. With the
// environment variable QUELLRUN_TEST_AUDIO=none the configuration names no usable back end, as
// on a machine without sound.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Support/TempDir.h"

namespace audiotest {

inline std::string U16(std::uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

inline std::string U32(std::uint32_t v) {
    return U16(static_cast<std::uint16_t>(v & 0xFFFF)) + U16(static_cast<std::uint16_t>(v >> 16));
}

// A chunk: id, size (the body's own unless given), body, and the pad byte of an odd body.
inline std::string Chunk(const char* id, const std::string& body, long long claimedSize = -1) {
    std::string chunk = std::string(id, 4) +
                        U32(static_cast<std::uint32_t>(claimedSize >= 0 ? claimedSize : static_cast<long long>(body.size()))) + body;
    if (body.size() % 2)
        chunk += '\0';
    return chunk;
}

// The 16 bytes of a "fmt " body.
inline std::string FormatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

inline std::string Riff(const std::string& chunks, long long claimedSize = -1) {
    return "RIFF" + U32(static_cast<std::uint32_t>(claimedSize >= 0 ? claimedSize : static_cast<long long>(chunks.size() + 4))) +
           "WAVE" + chunks;
}

// A plain PCM file.
inline std::string Wav(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const std::string& data) {
    return Riff(Chunk("fmt ", FormatBody(1, channels, rate, bits)) + Chunk("data", data));
}

// frames of a 16-bit sine (mono or stereo, both channels alike).
inline std::string Sine16(int frames, int channels, std::uint32_t rate, double hz = 440.0, double amplitude = 12000.0) {
    std::string data;
    for (int i = 0; i < frames; ++i) {
        auto sample = static_cast<std::int16_t>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
        for (int c = 0; c < channels; ++c)
            data += U16(static_cast<std::uint16_t>(sample));
    }
    return data;
}

// The folder of this process's OpenAL configuration and output file.
inline CTempDir& ConfigDir() {
    static CTempDir dir("quellrun-audio");
    return dir;
}

inline std::string OutputPath() {
    return ConfigDir().Path() + "/out.wav";
}

inline bool IsNoDeviceRun() {
    const char* mode = std::getenv("QUELLRUN_TEST_AUDIO");
    return mode && std::strcmp(mode, "none") == 0;
}

// Installed by a static object of each test executable, before main and so before any call
// into OpenAL, which reads its configuration once per process.
struct OpenAlConfig {
    OpenAlConfig() {
        std::string text = IsNoDeviceRun() ? "[general]\ndrivers=no-such-backend\n"
                                           : "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\n"
                                             "hrtf=false\n[wave]\nfile=" + OutputPath() + "\n";
        setenv("ALSOFT_CONF", ConfigDir().Write("alsoft.conf", text).c_str(), 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
    }
};

// Root-mean-square level of each channel of the 16-bit stereo output, from the given time on;
// read once the output is closed. The rate is the file's own: the audio system resets the
// output to the primary format's rate.
// Peaks do not depend on how long the output ran silent around the sound.
struct OutputLevels {
    double left = 0.0;
    double right = 0.0;
    double peak = 0.0;   // largest sample of either channel
};

inline OutputLevels ReadOutputLevels(double fromSeconds = 0.0) {
    std::ifstream in(OutputPath(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OutputLevels levels;
    size_t fmt = bytes.find("fmt ");
    size_t data = bytes.find("data");
    if (fmt == std::string::npos || data == std::string::npos || fmt + 16 > bytes.size())
        return levels;
    std::uint32_t rate = 0;
    std::memcpy(&rate, bytes.data() + fmt + 12, 4);
    double sums[2] = {0.0, 0.0};
    size_t frames = 0;
    for (size_t i = data + 8 + 4 * static_cast<size_t>(fromSeconds * rate); i + 4 <= bytes.size(); i += 4, ++frames)
        for (int c = 0; c < 2; ++c) {
            std::int16_t s;
            std::memcpy(&s, bytes.data() + i + 2 * c, 2);
            sums[c] += static_cast<double>(s) * s;
            levels.peak = std::max(levels.peak, std::abs(static_cast<double>(s)));
        }
    if (frames) {
        levels.left = std::sqrt(sums[0] / frames);
        levels.right = std::sqrt(sums[1] / frames);
    }
    return levels;
}

// Seconds of the 16-bit stereo output in which something is heard: the count of 10 ms windows
// whose largest sample passes the threshold. Unlike levels over a time range, it does not depend
// on when the sound began, which a loaded machine delays.
inline double SoundingSeconds(double threshold = 1000.0) {
    std::ifstream in(OutputPath(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t fmt = bytes.find("fmt ");
    size_t data = bytes.find("data");
    if (fmt == std::string::npos || data == std::string::npos || fmt + 16 > bytes.size())
        return 0.0;
    std::uint32_t rate = 0;
    std::memcpy(&rate, bytes.data() + fmt + 12, 4);
    const size_t window = 4 * std::max<size_t>(rate / 100, 1);
    int sounding = 0;
    for (size_t start = data + 8; start < bytes.size(); start += window) {
        double peak = 0.0;
        for (size_t i = start; i + 2 <= std::min(start + window, bytes.size()); i += 2) {
            std::int16_t s;
            std::memcpy(&s, bytes.data() + i, 2);
            peak = std::max(peak, std::abs(static_cast<double>(s)));
        }
        if (peak > threshold)
            ++sounding;
    }
    return sounding / 100.0;
}

inline void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls until the condition holds or the time runs out; the condition's last value.
template <class Condition>
bool WaitFor(Condition condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        SleepMs(5);
    }
    return true;
}

}
