// The spaced order in the engine (the card's first phases take the picks, Back goes to
// the entry shown before, list order until the log is read) and the progress page's
// figures for a known log.

#include "CardEngine.h"
#include "FakeCardHost.h"
#include "ProgressFigures.h"
#include "SpacedOrder.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr qint64 Day = 86400;
const qint64 T0 = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

class FakeSpacedHost : public SpacedHost
{
public:
    qint64 now = T0;
    QStringList lines;
    int newPerDay = 20;
    double retention = 0.9;

    qint64 NowSeconds() const override { return now; }
    QStringList ListLines() const override { return lines; }
    int NewPerDay() const override { return newPerDay; }
    double DesiredRetention() const override { return retention; }
};

// A memory of one review with `grade`, `daysAgo` days before T0.
EntryMemory ReviewedDaysAgo(int daysAgo, int grade = 3)
{
    const MemoryModel model;
    EntryMemory memory;
    memory.AddOnDay(model, T0 - daysAgo * Day, qint32((T0 - daysAgo * Day) / Day), grade);
    return memory;
}

class SpacedEngineTest : public ::testing::Test
{
protected:
    SpacedEngineTest()
    {
        host.lines = {QStringLiteral("a#1"), QStringLiteral("b#2"), QStringLiteral("c#3"), QStringLiteral("d#4"),
                      QStringLiteral("e#5")};
        host.settings.Order = OrderMode::Spaced;
        spacedHost.lines = host.lines;
        engine.SetSpacedOrder(&spaced);
        engine.Restart(1);
    }

    // Reads the log: "d#4" long overdue, "b#2" due, the rest never reviewed.
    void ReadLog()
    {
        QHash<QString, EntryMemory> memories;
        memories.insert(QStringLiteral("d#4"), ReviewedDaysAgo(60));
        memories.insert(QStringLiteral("b#2"), ReviewedDaysAgo(20));
        spaced.SetMemories(std::move(memories), {}, 0);
    }

    // The entries of the next `count` first phases, each followed by its answer.
    std::vector<int> Cycles(int count)
    {
        std::vector<int> shown;
        for (int i = 0; i < count; ++i) {
            engine.CardTick();
            shown.push_back(engine.OnCardIndex());
            engine.CardTick();
        }
        return shown;
    }

    FakeCardHost host;
    FakeSpacedHost spacedHost;
    SpacedOrder spaced{spacedHost};
    CardEngine engine{host};
};

TEST_F(SpacedEngineTest, ShowsThePicksFromStartUpOnNotTheStoredPosition)
{
    ReadLog();
    engine.SetCurrentIndex(2);   // the stored position
    // Overdue first, the most at risk first; then new ones in list order.
    EXPECT_EQ(Cycles(4), (std::vector<int>{3, 1, 0, 2}));
    EXPECT_EQ(host.captions.at(0).Text, QStringLiteral("d"));
    EXPECT_EQ(host.captions.at(1).Text, QStringLiteral("4"));
}

TEST_F(SpacedEngineTest, ListOrderUntilTheLogIsReadThenPicks)
{
    engine.SetCurrentIndex(2);
    EXPECT_EQ(Cycles(2), (std::vector<int>{2, 3}));
    ReadLog();
    // The answer of "d#4" moved the position on in list order; the next first phase picks.
    EXPECT_EQ(Cycles(2), (std::vector<int>{3, 1}));
}

TEST_F(SpacedEngineTest, BackShowsTheEntriesShownBeforeAndNextPicksAgain)
{
    ReadLog();
    EXPECT_EQ(Cycles(3), (std::vector<int>{3, 1, 0}));
    engine.CardTick();   // the first phase of "c#3"
    ASSERT_EQ(engine.OnCardIndex(), 2);
    engine.Back();
    EXPECT_EQ(engine.OnCardIndex(), 0);
    EXPECT_EQ(host.captions.back().Text, QStringLiteral("a"));
    engine.Back();
    EXPECT_EQ(engine.OnCardIndex(), 1);
    // Next from a first phase: the next pick, "e#5" (the new one not yet shown).
    engine.Next();
    EXPECT_EQ(engine.OnCardIndex(), 4);
    // From the answer, Next shows the pick that its tick left due.
    engine.CardTick();
    ASSERT_TRUE(engine.AnswerShowing());
    engine.Next();
    EXPECT_FALSE(engine.AnswerShowing());
    EXPECT_NE(engine.OnCardIndex(), 4);
}

TEST_F(SpacedEngineTest, ChoosingTheOrderShowsThePickAndOtherOrdersAreUntouched)
{
    ReadLog();
    host.settings.Order = OrderMode::OneByOne;
    EXPECT_EQ(Cycles(2), (std::vector<int>{0, 1}));
    host.settings.Order = OrderMode::Spaced;
    engine.ResetPosition();   // what choosing an order does
    EXPECT_EQ(Cycles(2), (std::vector<int>{3, 1}));
    host.settings.Order = OrderMode::OneByOne;
    engine.ResetPosition();
    EXPECT_EQ(Cycles(3), (std::vector<int>{0, 1, 2}));
}

TEST_F(SpacedEngineTest, GradeGivenBeforeTheLogIsReadCountsAfterTheLogsReviews)
{
    spaced.Record(QStringLiteral("d#4"), 3, T0);   // the log holds an older review of it
    ReadLog();
    const EntryMemory &memory = spaced.Picker().Memories().value(QStringLiteral("d#4"));
    EXPECT_EQ(memory.reviews, 2u);
    EXPECT_EQ(memory.lastReview, T0);
    ASSERT_EQ(spaced.Recent().size(), 1u);
    // Reviewed just now: no longer due, so the due one and the new ones come first.
    EXPECT_EQ(Cycles(2), (std::vector<int>{1, 0}));
}

TEST_F(SpacedEngineTest, TheListReadAgainAfterItChanges)
{
    ReadLog();
    EXPECT_EQ(Cycles(1), (std::vector<int>{3}));
    // "b#2" edited: a new entry, and "d#4" gone.
    host.lines = {QStringLiteral("a#1"), QStringLiteral("b#22"), QStringLiteral("c#3"), QStringLiteral("e#5")};
    spacedHost.lines = host.lines;
    spaced.ListChanged();
    EXPECT_EQ(Cycles(3), (std::vector<int>{0, 1, 2}));
}

// A known log, in UTC days (the calendar of the test is UTC).
TEST(ProgressFiguresTest, CountsForAKnownLog)
{
    LocalCalendar calendar(QTimeZone::utc());
    const MemoryModel model(0.85);
    const QStringList lines = {QStringLiteral("new"), QStringLiteral("young"), QStringLiteral("old"),
                               QStringLiteral("young"), QStringLiteral("lapsed")};
    QHash<QString, EntryMemory> memories;
    EntryMemory young;   // one Good review yesterday: stability w2 = 2.3065 days
    young.AddOnDay(model, T0 - Day, qint32((T0 - Day) / Day), 3);
    memories.insert(QStringLiteral("young"), young);
    EntryMemory old;
    old.state = {40.0, 5.0};
    old.reviews = 4;
    old.lastReview = T0 - 10 * Day;
    old.lastDay = qint32((T0 - 10 * Day) / Day);
    memories.insert(QStringLiteral("old"), old);
    EntryMemory lapsed;   // due long ago: counted on today
    lapsed.state = {1.0, 8.0};
    lapsed.reviews = 2;
    lapsed.lastReview = T0 - 50 * Day;
    lapsed.lastDay = qint32((T0 - 50 * Day) / Day);
    memories.insert(QStringLiteral("lapsed"), lapsed);
    memories.insert(QStringLiteral("gone-from-list"), old);   // its line was edited: not counted

    const std::vector<RecentReview> recent = {
        {T0 - 40 * Day, 1},                 // too old
        {T0 - 29 * Day, 3}, {T0 - 29 * Day, 1},
        {T0 - Day, 3}, {T0 - Day, 4}, {T0 - Day, 2},
        {T0 - 3600, 1}, {T0, 3},
        {T0 + Day, 3},                      // after now: a clock put back
    };
    const ProgressFigures figures = ComputeProgress(lines, memories, recent, model, calendar, T0, 7);

    EXPECT_EQ(figures.newEntries, 1);
    EXPECT_EQ(figures.learningEntries, 2);   // young (once) and lapsed
    EXPECT_EQ(figures.knownEntries, 1);
    EXPECT_EQ(figures.reviews, 7);
    EXPECT_EQ(figures.knew, 5);
    EXPECT_NEAR(figures.KnewShare(), 5.0 / 7, 1e-12);
    EXPECT_DOUBLE_EQ(figures.desiredRetention, 0.85);
    EXPECT_EQ(figures.badLines, 7);

    std::array<int, ProgressFigures::Days> knew{}, forgot{}, due{};
    knew[0] = 1;
    forgot[0] = 1;
    knew[28] = 3;
    forgot[29] = 1;
    knew[29] = 1;
    EXPECT_EQ(figures.knewPerDay, knew);
    EXPECT_EQ(figures.forgotPerDay, forgot);

    // young: yesterday + interval(2.3065 days at 0.85) = 3 days -> in 2 days; lapsed: today;
    // old: 10 days ago + interval(40 at 0.85) = 10 days ago + 72 -> beyond the chart.
    const int youngInterval = model.IntervalDays(young.state.stability);
    due[size_t(youngInterval - 1)] += 1;
    due[0] += 1;
    EXPECT_EQ(figures.duePerDay, due);
    EXPECT_GT(model.IntervalDays(40.0) - 10, ProgressFigures::Days);
}

TEST(ProgressFiguresTest, AnEmptyLogHasNoShare)
{
    LocalCalendar calendar(QTimeZone::utc());
    const MemoryModel model;
    const ProgressFigures figures = ComputeProgress({QStringLiteral("a"), QStringLiteral("a")}, {}, {}, model,
                                                    calendar, T0, 0);
    EXPECT_EQ(figures.newEntries, 1);
    EXPECT_EQ(figures.reviews, 0);
    EXPECT_LT(figures.KnewShare(), 0);
}

} // namespace
