// The simulator: the expected reviews of the next 30 days for a list of 10,000
// entries at the four retentions the progress page compares (the target: within a
// second for all of them).
#include "EntryMemory.h"
#include "LocalCalendar.h"
#include "Simulator.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kEntries = 10000;
constexpr int kNewEntries = 2000;   // of them, never reviewed
// 2026-12-15T12:00:00Z: the reviews fill the year before it.
constexpr qint64 kNow = 1797336000;

// Memories of every age, from a log the same every run: reviews spread over a year,
// about one in eight forgotten.
const SimulationInput &Input()
{
    static const SimulationInput input = [] {
        std::mt19937 random(11);
        std::uniform_int_distribution<qint64> when(kNow - 365 * 86400LL, kNow);
        std::uniform_int_distribution<quint32> which(0, kEntries - kNewEntries - 1);
        std::uniform_int_distribution<int> forgot(0, 7);
        std::vector<Review> reviews(8 * (kEntries - kNewEntries));
        for (Review &review : reviews)
            review = {when(random), which(random), quint8(forgot(random) == 0 ? 1 : 3)};
        std::sort(reviews.begin(), reviews.end(), [](const Review &a, const Review &b) { return a.time < b.time; });
        const MemoryModel model;
        LocalCalendar calendar(QTimeZone::utc());
        SimulationInput result;
        for (const EntryMemory &memory : ReplayReviews(reviews, kEntries - kNewEntries, model, calendar))
            if (memory.reviews > 0)
                result.reviewed.push_back(memory);
        result.newEntries = kEntries - int(result.reviewed.size());
        result.newPerDay = 20;
        result.today = calendar.DayOf(kNow);
        return result;
    }();
    return input;
}

void BM_Simulate30Days(benchmark::State &state)
{
    const SimulationInput &input = Input();
    const std::vector<double> retentions = ComparedRetentions(0.90);
    for (auto _ : state) {
        for (double retention : retentions)
            benchmark::DoNotOptimize(SimulateReviews(input, retention, 30));
    }
    state.counters["entries"] = kEntries;
    state.counters["retentions"] = double(retentions.size());
}
BENCHMARK(BM_Simulate30Days)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
