#pragma once
// The benchmarks' own clock: time since a start, the mean time of a short call, and the CPU
// time of the whole process.
#include <time.h>

#include <chrono>
#include <ratio>

// Time since start, in Unit (std::milli, std::micro, or seconds by default).
template <typename Unit = std::ratio<1>>
double TimeSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, Unit>(std::chrono::steady_clock::now() - start).count();
}

// Microseconds per call of body, over enough calls (in rounds of 100) to take about 50 ms.
template <class Body>
double MicrosecondsPerCall(Body body) {
    int calls = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0.0;
    while (elapsed < 50000.0) {
        for (int i = 0; i < 100; ++i)
            body();
        calls += 100;
        elapsed = TimeSince<std::micro>(start);
    }
    return elapsed / calls;
}

// CPU seconds spent so far by every thread of the process, the device's worker threads
// included: the work a frame costs, which a loaded machine stretches less than the wall time.
inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
