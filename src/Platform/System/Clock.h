#pragma once
#include <cstdint>

#include "Platform/System/WinTypes.h"

// The system clocks the engine measures with, shaped like the Windows calls they replace.

// A monotonic high-resolution counter and its ticks per second (constant for the process).
std::int64_t QueryPerformanceCounter();
std::int64_t QueryPerformanceFrequency();

// Milliseconds since an arbitrary start, wrapping at 2^32 as timeGetTime does.
DWORD timeGetTime();

// The local date and time now, to the millisecond.
void GetLocalTime(SYSTEMTIME* time);

// Blocks the calling thread for about the given time.
void Sleep(DWORD milliseconds);
