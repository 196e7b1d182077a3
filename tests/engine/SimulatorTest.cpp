// The simulator's expected reviews a day, on small lists whose figures are worked out
// by hand from the model's defaults (first Good: stability 2.3065 days, first Again:
// 0.212 days; at retention 0.9 an interval is the stability rounded, at least a day).

#include "Simulator.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

constexpr qint32 Today = 20000;

EntryMemory Reviewed(double stability, qint32 lastDay)
{
    EntryMemory memory;
    memory.state = {stability, 5.0};
    memory.lastDay = lastDay;
    memory.firstDay = lastDay;
    memory.reviews = 1;
    return memory;
}

double Sum(const std::vector<double> &days, size_t from, size_t to)
{
    return std::accumulate(days.begin() + long(from), days.begin() + long(to), 0.0);
}

TEST(SimulatorTest, AnEntryComesOnItsDueDayOnce)
{
    struct Case
    {
        const char *name;
        double stability;
        qint32 lastDay;
        double retention;
        size_t dueOffset;   // days after today
    };
    // At 0.9 the interval is the stability; an entry whose day has passed comes today.
    const Case cases[] = {
        {"due in nine days", 10, Today - 1, 0.90, 9},
        {"due tomorrow", 2.3065, Today - 1, 0.90, 1},
        {"overdue for months", 5, Today - 100, 0.90, 0},
        {"due today", 3, Today - 3, 0.90, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimulationInput input;
        input.today = Today;
        input.reviewed = {Reviewed(c.stability, c.lastDay)};
        const std::vector<double> days = SimulateReviews(input, c.retention, 30);
        ASSERT_EQ(days.size(), 30u);
        EXPECT_DOUBLE_EQ(Sum(days, 0, c.dueOffset), 0.0);
        EXPECT_DOUBLE_EQ(days[c.dueOffset], 1.0);
        // One entry is reviewed at most once a day, whichever way its answers went.
        for (double day : days)
            EXPECT_LE(day, 1.0 + 1e-9);
    }
}

TEST(SimulatorTest, TheRetentionMovesTheDueDay)
{
    // Five days of stability: due sooner the more is to be remembered.
    SimulationInput input;
    input.today = Today;
    input.reviewed = {Reviewed(5, Today)};
    size_t previous = 30;
    for (double retention : {0.80, 0.85, 0.90, 0.95}) {
        SCOPED_TRACE(retention);
        MemoryModel model;
        model.SetDesiredRetention(retention);
        const size_t due = size_t(model.IntervalDays(5));
        ASSERT_LT(due, 30u);
        const std::vector<double> days = SimulateReviews(input, retention, 30);
        EXPECT_DOUBLE_EQ(Sum(days, 0, due), 0.0);
        EXPECT_DOUBLE_EQ(days[due], 1.0);
        EXPECT_LT(due, previous);
        previous = due;
    }
}

TEST(SimulatorTest, NewEntriesComeNewADayAndTheirAnswersBranch)
{
    // 50 new entries, 20 a day, half of them known at once. Day 0: 20 first reviews.
    // Day 1: 20 more, and the 10 forgotten on day 0 (stability 0.212: due a day later).
    // The 10 known on day 0 (stability 2.3065) come on day 2 with 10 new ones and the
    // 10 forgotten on day 1.
    SimulationInput input;
    input.today = Today;
    input.newEntries = 50;
    input.newPerDay = 20;
    input.firstKnew = 0.5;
    const std::vector<double> days = SimulateReviews(input, 0.90, 30);
    EXPECT_DOUBLE_EQ(days[0], 20.0);
    EXPECT_DOUBLE_EQ(days[1], 30.0);
    EXPECT_GE(days[2], 30.0);   // and the forgotten of day 0 that went on to day 2
    for (double day : days)
        EXPECT_LE(day, 50.0 + 1e-9);

    input.newPerDay = 0;
    const std::vector<double> none = SimulateReviews(input, 0.90, 30);
    EXPECT_DOUBLE_EQ(Sum(none, 0, none.size()), 0.0);
}

TEST(SimulatorTest, MoreToRememberCostsMoreReviews)
{
    // A list of all ages: young, middling and old entries, some overdue, and new ones.
    SimulationInput input;
    input.today = Today;
    input.newEntries = 40;
    input.newPerDay = 10;
    input.firstKnew = 0.6;
    for (int i = 0; i < 200; ++i)
        input.reviewed.push_back(Reviewed(0.5 + (i % 50) * 1.5, Today - 1 - (i % 37)));
    double previous = 0;
    for (double retention : ComparedRetentions(0.90)) {
        SCOPED_TRACE(retention);
        const std::vector<double> days = SimulateReviews(input, retention, 30);
        const double total = Sum(days, 0, days.size());
        EXPECT_GT(total, previous);
        previous = total;
        for (double day : days)
            EXPECT_LE(day, 240.0 + 1e-9);
    }
    // The same input, the same figures.
    EXPECT_EQ(SimulateReviews(input, 0.87, 30), SimulateReviews(input, 0.87, 30));
}

TEST(SimulatorTest, TheInputCountsEachLineOnce)
{
    QHash<QString, EntryMemory> memories;
    memories.insert(QStringLiteral("a"), Reviewed(3, Today - 1));
    memories.insert(QStringLiteral("b"), EntryMemory());   // in the log with no reviews
    memories.insert(QStringLiteral("d"), Reviewed(0.2, Today));   // first graded today
    const QStringList lines = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"),
                               QStringLiteral("c"), QStringLiteral("d")};
    SimulationInput input = SimulationFromList(lines, memories, 7, Today);
    EXPECT_EQ(input.reviewed.size(), 2u);
    EXPECT_EQ(input.newEntries, 2);
    EXPECT_EQ(input.newPerDay, 7);
    EXPECT_EQ(input.newLeftToday, 6);
    EXPECT_EQ(input.today, Today);
    // One new a day, and it was met today: the new ones start tomorrow.
    input = SimulationFromList(lines, memories, 1, Today);
    EXPECT_EQ(input.newLeftToday, 0);
    input.reviewed.clear();
    const std::vector<double> days = SimulateReviews(input, 0.90, 3);
    EXPECT_DOUBLE_EQ(days[0], 0.0);
    EXPECT_DOUBLE_EQ(days[1], 1.0);
}

TEST(SimulatorTest, TheComparedRetentions)
{
    EXPECT_EQ(ComparedRetentions(0.90), (std::vector<double>{0.80, 0.85, 0.90, 0.95}));
    EXPECT_EQ(ComparedRetentions(0.85), (std::vector<double>{0.80, 0.85, 0.95}));
    EXPECT_EQ(ComparedRetentions(0.70), (std::vector<double>{0.70, 0.80, 0.85, 0.95}));
}

} // namespace
