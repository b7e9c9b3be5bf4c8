#pragma once
#include <functional>
#include <string>

// Diagnostic lines of the platform layers. The platform keeps no log of its own: the engine's
// log installs a sink here when it is created (start-up creates it first), and lines written
// while no sink is installed are discarded, as the engine's log discards them by default.
using PlatformLogSink = std::function<void(const std::string& line)>;

// Replaces the sink (an empty one discards); returns the previous sink. Main thread only.
PlatformLogSink SetPlatformLogSink(PlatformLogSink sink);

// One tagged line ("[Gfx] video start failed: ..."), printf-style.
void PlatformLogWarning(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
