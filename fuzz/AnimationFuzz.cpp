// The vertex-animation reader on any bytes: loaded through the cache, skipped, and played.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PObject.h"
#include "Render/PAnimation.h"
#include "Render/PAnimationCache.h"

namespace {

// The input file reads from disk only: each input goes to one file of this process.
const std::string& InputPath() {
    // The process id in the name keeps parallel fuzzing processes from writing to the same file;
    // the static builds the path once.
    static const std::string path = "/tmp/quellrun-animationfuzz-" + std::to_string(getpid()) + ".bin";
    return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file)
        return false;
    // An empty input skips fwrite but still leaves an empty file; success needs every byte written
    // and a clean fclose.
    const bool isWritten = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && isWritten;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CPAnimationCache cache;
    if (!WriteInput(data, size))
        return 0;
    CPInputFile file(InputPath());
    // Two readers of the same file each start at position zero, so where Skip ends can be compared
    // with where the cached load ends.
    CPInputFile skipped(InputPath());
    if (file.Load() != S_OK || skipped.Load() != S_OK)
        return 0;

    const bool isSkipped = CPAnimation::Skip(skipped);
    CPRef<CPAnimation> animation = cache.GetAnimation("fuzz", file, 0xffffffff);
    // Skipping checks exactly what loading checks, and ends where loading ends.
    if (isSkipped != static_cast<bool>(animation) || (isSkipped && skipped.GetPosition() != file.GetPosition()))
        __builtin_trap();
    if (animation) {
        if (static_cast<int>(animation->GetFrames().size()) != animation->GetFrameCount())
            __builtin_trap();
        for (const SPAnimationFrame& frame : animation->GetFrames()) {
            for (uint16_t index : frame.indices) {
                if (index >= frame.vertices.size())
                    __builtin_trap();
            }
        }
        // Zero, a fraction, a time far past any length and a negative time probe both ends of
        // SelectFrame, which must give -1 exactly when there are no frames.
        const double times[] = {0.0, 0.7, 1e9, -3.0};
        for (double t : times) {
            const int selected = animation->SelectFrame(t);
            if (selected < -1 || selected >= animation->GetFrameCount() || (selected < 0) != (animation->GetFrameCount() == 0))
                __builtin_trap();
        }
    }
    // The reference is dropped before CollectGarbage so the animation can be collected.
    animation = nullptr;
    CollectGarbage();
    std::remove(InputPath().c_str());
    return 0;
}
