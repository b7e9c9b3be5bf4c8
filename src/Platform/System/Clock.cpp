#include "Platform/System/Clock.h"

#include <chrono>
#include <thread>

namespace {
using SteadyClock = std::chrono::steady_clock;
}

std::int64_t QueryPerformanceCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

std::int64_t QueryPerformanceFrequency() {
    return 1000000000;   // the counter is in nanoseconds
}

DWORD timeGetTime() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
    return static_cast<DWORD>(ms);
}

void Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
