#pragma once
// A short call reported against a baseline measured in the same run.
#include <benchmark/benchmark.h>

#include "BenchClock.h"

// Times body and baseline with MicrosecondsPerCall and reports the first under name, the second
// as "baseline_us", and their ratio as "ratio_to_baseline".
template <class Body, class Baseline>
void ReportAgainstBaseline(benchmark::State& state, const char* name, Body body, Baseline baseline) {
    const double bodyUs = MicrosecondsPerCall(body);
    const double baselineUs = MicrosecondsPerCall(baseline);
    state.counters[name] = bodyUs;
    state.counters["baseline_us"] = baselineUs;
    state.counters["ratio_to_baseline"] = bodyUs / baselineUs;
}
