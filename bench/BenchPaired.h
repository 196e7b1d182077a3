#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <string>

#include <time.h>

// Seconds of CPU time this thread has used.
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Compares two pieces of work measured in alternation, so that a machine that slows
// down or speeds up (other work, clock changes) slows both alike: every iteration
// times each once, and the fastest time of each over all iterations is kept, in CPU
// time, which other processes disturb least. Reports both and their ratio a / b.
class Paired
{
public:
    void Measure(benchmark::State &state, const std::function<void()> &a, const std::function<void()> &b,
                 const std::function<void()> &between = {})
    {
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            Time(a, m_a, between);
            Time(b, m_b, between);
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }

    void Report(benchmark::State &state, const char *nameA, const char *nameB, double scale, const char *unit)
    {
        state.counters[std::string(nameA) + unit] = m_a * scale;
        state.counters[std::string(nameB) + unit] = m_b * scale;
        state.counters["ratio"] = m_a / m_b;
    }

private:
    // The iteration time is not what this reports, so the work between counts in it.
    static void Time(const std::function<void()> &work, double &best, const std::function<void()> &between)
    {
        if (between)
            between();
        const double start = ThreadCpuSeconds();
        work();
        best = std::min(best, ThreadCpuSeconds() - start);
    }

    double m_a = std::numeric_limits<double>::infinity();
    double m_b = std::numeric_limits<double>::infinity();
};
