/*
 * Supplies Windows-shaped clock calls from std::chrono. The performance counter and timeGetTime
 * read the steady clock, in nanoseconds and milliseconds, so they never step back. GetLocalTime
 * reads the wall clock and splits it into local calendar fields.
 */
#include "Platform/System/Clock.h"

#include <chrono>
#include <ctime>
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
    // The cast keeps the low 32 bits, so the count wraps to 0 every 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(ms);
}

void GetLocalTime(SYSTEMTIME* time) {
    const auto now = std::chrono::system_clock::now();
    // Flooring rather than truncating keeps the remainder below in the range 0 to 999, even for a
    // time before the epoch.
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(now);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(wholeSeconds);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - wholeSeconds).count();
    std::tm local{};
    localtime_r(&seconds, &local);
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(ms);
}

void Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
