/*
 * Holds one process-wide sink, created on first use as a function-local static, and formats each
 * warning into a tagged line for it.
 */
#include "Platform/System/PlatformLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

PlatformLogSink& Sink() {
    static PlatformLogSink sink;
    return sink;
}

}  // namespace

PlatformLogSink SetPlatformLogSink(PlatformLogSink sink) {
    PlatformLogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void PlatformLogWarning(const char* tag, const char* format, ...) {
    if (!Sink())
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The copy is spent measuring the length, since a va_list cannot be read twice; the buffer is
    // then sized to fit a line of any length.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size < 0) {
        va_end(args);
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    Sink()(std::string("[") + tag + "] " + std::string(buffer.data(), static_cast<size_t>(size)));
}
