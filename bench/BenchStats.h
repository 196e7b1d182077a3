#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// With --benchmark_repetitions the fastest run is the figure least disturbed by
// other work on the machine; the library reports mean, median and spread only.
inline void WithMinimum(benchmark::internal::Benchmark *b)
{
    b->ComputeStatistics("min", [](const std::vector<double> &v) {
        return *std::min_element(v.begin(), v.end());
    });
}
