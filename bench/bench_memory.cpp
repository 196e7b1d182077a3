// The spaced order: picking the next entry against the card's one-by-one advance, and
// reading the review log with every entry's memory against a plain tab split of the
// same file, with the memory the reviews keep.
#include "BenchData.h"
#include "BenchPaired.h"
#include "BenchStats.h"

#include "CardEngine.h"
#include "CardHost.h"
#include "EntryMemory.h"
#include "MemoryPicker.h"
#include "ReviewLog.h"

#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr int kEntries = 100000;
constexpr int kReviews = 1000000;
// 2026-12-15T12:00:00Z: the log's reviews fill the two years before it.
constexpr qint64 kNow = 1797336000;

// Distinct entries: the shared generated list repeats its texts (382 distinct in
// 200,000), and repeated lines are one entry here.
const QStringList &Entries()
{
    static const QStringList entries = [] {
        QStringList lines;
        lines.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i)
            lines.append(QStringLiteral("слово%1#перевод %1").arg(i));
        return lines;
    }();
    return entries;
}

// One log, the same every run: ten reviews an entry on average, spread over two
// years, mostly Good, sorted by time as the program writes them.
const QByteArray &LogBytes()
{
    static const QByteArray bytes = [] {
        const QStringList &entries = Entries();
        std::mt19937 random(7);
        std::vector<std::pair<qint64, int>> moments(kReviews);
        std::uniform_int_distribution<qint64> when(kNow - 2 * 365 * 86400LL, kNow);
        std::uniform_int_distribution<int> which(0, kEntries - 1);
        for (auto &moment : moments)
            moment = {when(random), which(random)};
        std::sort(moments.begin(), moments.end());
        std::vector<QByteArray> utf8;
        utf8.reserve(size_t(entries.size()));
        for (const QString &entry : entries)
            utf8.push_back(entry.toUtf8());
        const char grades[] = {'3', '3', '3', '3', '1', '1', '2', '4'};
        QByteArray out;
        out.reserve(qsizetype(kReviews) * 50);
        for (const auto &[time, entry] : moments) {
            out += FormatReviewTime(time);
            out += '\t';
            out += grades[random() % 8];
            out += '\t';
            out += utf8[size_t(entry)];
            out += '\n';
        }
        return out;
    }();
    return bytes;
}

QString LogPath()
{
    static const QString path = [] {
        const QString file = BenchData::Folder() + QStringLiteral("/kreviews.tsv");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(LogBytes()) != LogBytes().size())
            qFatal("cannot write the review log");
        return file;
    }();
    return path;
}

// The card's side of a tick without a window, over a plain list.
class ListHost : public CardHost
{
public:
    explicit ListHost(const QStringList &lines) : m_lines(lines) {}

    CycleSettings Settings() const override
    {
        return {5, 5, CaseMode::Upper, CaseMode::Lower, OrderMode::OneByOne, LayoutMode::TermThenBoth};
    }
    int WordCount() const override { return int(m_lines.size()); }
    QString WordLine(int index) const override { return m_lines.at(index); }
    int WordListLoads() const override { return 1; }   // loaded once, never anew
    void LoadWordsIfPending() override {}
    void Hide() override {}
    void RaiseTopmost() override {}
    void StopTimer() override {}
    void SetTimerInterval(int) override {}
    void StartTimer() override {}
    void ShowCaption(const QString &text, FontRole) override { m_caption = text; }
    void ShowPaused(bool) override {}

private:
    const QStringList &m_lines;
    QString m_caption;
};

QHash<QString, EntryMemory> MemoriesOf(const ReviewLogContent &log, const MemoryModel &model, LocalCalendar &calendar,
                                       const StepPlan &plan = StepPlan())
{
    const std::vector<EntryMemory> memories =
        ReplayReviews(log.reviews, size_t(log.entries.size()), model, calendar, plan);
    QHash<QString, EntryMemory> byText;
    byText.reserve(log.entries.size());
    for (qsizetype i = 0; i < log.entries.size(); ++i)
        byText.insert(log.entries.at(i), memories[size_t(i)]);
    return byText;
}

// Picks against card ticks in the one-by-one order (the engine's advance to the next
// line, the line read and the caption made), in alternation. `phase` 0: while reviewed
// entries are due (the heap of due entries); 1: once every entry has been shown (the
// rounds over all of them); 2: learning steps and the day's limit of reviews in play
// (the log leaves many entries in their steps, the limit is soon reached); 3: the same
// with every pick graded (one in four "Forgot", into a relearning step), the grade's
// memory update counted with the pick.
void BM_MemoryPickPaired(benchmark::State &state)
{
    constexpr int kPicks = 20000;
    const bool rounds = state.range(0) == 1;
    const bool steps = state.range(0) >= 2;
    const bool graded = state.range(0) == 3;
    const QStringList &lines = Entries();
    const MemoryModel model;
    LocalCalendar calendar(QTimeZone::systemTimeZone(), LocalCalendar::DefaultDayStartHour);
    MemoryPicker picker(model, calendar);
    const StepPlan plan = steps ? StepPlan::Defaults() : StepPlan();
    picker.SetSteps(plan);
    picker.SetReviewsPerDay(steps ? MemoryPicker::DefaultReviewsPerDay : 0);
    picker.SetLines(lines, kNow);
    picker.SetMemories(MemoriesOf(ParseReviewLog(LogBytes()), model, calendar, plan), kNow);
    qint64 now = kNow;
    if (rounds) {
        for (int i = 0; i < 2 * kEntries; ++i)
            picker.Next(now += 5);
    }
    int grade = 0;
    const auto pick = [&] {
        const int line = picker.Next(now += 5);
        if (graded)
            picker.Record(lines.at(line), ++grade % 4 == 0 ? 1 : 3, now);
        return line;
    };
    ListHost host(lines);
    CardEngine engine(host);
    engine.Restart(1);
    engine.SetCurrentIndex(kEntries / 2);
    int picked = 0;
    Paired paired;
    paired.Measure(state, [&] {
        for (int i = 0; i < kPicks; ++i)
            picked += pick();
    }, [&] {
        for (int i = 0; i < kPicks; ++i)
            engine.CardTick();
    });
    benchmark::DoNotOptimize(picked);
    paired.Report(state, "pick", "advance", 1e9 / kPicks, "_ns");
}
BENCHMARK(BM_MemoryPickPaired)->ArgName("phase")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(20)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Apply(WithMinimum);

// The log read and every entry's memory computed, against the same file read and
// split at line ends and tabs into byte arrays, as a plain reader would.
void BM_ReviewLogReadPaired(benchmark::State &state)
{
    const QString path = LogPath();
    const MemoryModel model;
    size_t checksum = 0;
    Paired paired;
    paired.Measure(state, [&] {
        LocalCalendar calendar;
        const ReviewLogContent log = ReadReviewLog(path);
        const std::vector<EntryMemory> memories = ReplayReviews(log.reviews, size_t(log.entries.size()), model, calendar);
        checksum += memories.size() + log.reviews.size();
    }, [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        qsizetype start = 0;
        while (start < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', start);
            if (end < 0)
                end = bytes.size();
            const QList<QByteArray> fields = bytes.mid(start, end - start).split('\t');
            checksum += size_t(fields.size());
            start = end + 1;
        }
    });
    benchmark::DoNotOptimize(checksum);
    paired.Report(state, "read_and_memory", "tab_split", 1e3, "_ms");
}
BENCHMARK(BM_ReviewLogReadPaired)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(WithMinimum);

// Heap bytes per review once the log is read (the reviews and the entries' texts) and
// with every entry's memory computed besides (kept).
void BM_ReviewLogMemory(benchmark::State &state)
{
    const QString path = LogPath();
    const MemoryModel model;
    double kept = 0;
    double read = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        LocalCalendar calendar;
        ReviewLogContent log = ReadReviewLog(path);
        const size_t afterRead = mallinfo2().uordblks + mallinfo2().hblkhd;
        const std::vector<EntryMemory> memories = ReplayReviews(log.reviews, size_t(log.entries.size()), model, calendar);
        const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
        kept = double(after - before) / kReviews;
        read = double(afterRead - before) / kReviews;
        benchmark::DoNotOptimize(memories.data());
    }
    state.counters["kept_bytes_per_review"] = kept;
    state.counters["log_bytes_per_review"] = read;
}
BENCHMARK(BM_ReviewLogMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(WithMinimum);

} // namespace
