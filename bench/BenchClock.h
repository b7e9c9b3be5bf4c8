#pragma once
// The benchmarks' own clock: time since a start, and the mean time of a short call.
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
