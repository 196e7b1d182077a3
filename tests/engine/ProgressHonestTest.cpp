// The progress page's honest figures against a hand-made log: which reviews were due,
// first or early, the share of "knew" among the due ones, and which entries are known
// by the stability their due reviews gave them.

#include "ProgressFigures.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr qint64 Day = 86400;
constexpr qint64 Minute = 60;
const qint64 T0 = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

struct Logged
{
    const char *entry;
    qint64 time;
    int grade;
};

struct Log
{
    QStringList entries;
    std::vector<Review> reviews;
};

Log MakeLog(std::vector<Logged> logged)
{
    std::stable_sort(logged.begin(), logged.end(), [](const Logged &a, const Logged &b) { return a.time < b.time; });
    Log log;
    for (const Logged &l : logged) {
        const QString entry = QString::fromUtf8(l.entry);
        qsizetype number = log.entries.indexOf(entry);
        if (number < 0) {
            number = log.entries.size();
            log.entries.append(entry);
        }
        log.reviews.push_back({l.time, quint32(number), quint8(l.grade)});
    }
    return log;
}

qint64 DaysAgo(int days, qint64 minutes = 0)
{
    return T0 - days * Day + minutes * Minute;
}

// One entry's memory from its reviews alone, to check what the log was made to show.
EntryMemory Alone(const Log &log, const char *entry, const MemoryModel &model, qint64 upTo = T0)
{
    LocalCalendar calendar(QTimeZone::utc());
    const quint32 number = quint32(log.entries.indexOf(QString::fromUtf8(entry)));
    EntryMemory memory;
    for (const Review &review : log.reviews)
        if (review.entry == number && review.time <= upTo)
            memory.Add(model, calendar, review.time, review.grade);
    return memory;
}

TEST(ProgressHonestTest, DueFirstAndEarlyReviewsApart)
{
    std::vector<Logged> logged = {
        // a: first; due on the first interval's day (2.3065 days -> 2); a day after it:
        // early; 16 days on, forgotten when due; relearnt ten minutes later: early.
        {"a", DaysAgo(20), 3}, {"a", DaysAgo(18), 3}, {"a", DaysAgo(17), 3},
        {"a", DaysAgo(1), 1}, {"a", DaysAgo(1, 10), 3},
        // b: forgotten at first; again within the hour: early; due the next day
        // (stability under a day: a day's interval); again two minutes on: early.
        {"b", DaysAgo(10), 1}, {"b", DaysAgo(10, 60), 1}, {"b", DaysAgo(9), 3}, {"b", DaysAgo(9, 2), 3},
        // c: first; due five days on.
        {"c", DaysAgo(8), 3}, {"c", DaysAgo(3), 3},
        // d: first; the next day, before its due day: early. A review after now (a clock
        // put back) is not counted.
        {"d", DaysAgo(5), 3}, {"d", DaysAgo(4), 3}, {"d", T0 + Day, 1},
        // e: no longer in the list; its review still counts.
        {"e", DaysAgo(3), 3},
        // g: known from due reviews long ago, none of them within the 30 days.
        {"g", DaysAgo(200), 3}, {"g", DaysAgo(198), 3}, {"g", DaysAgo(178), 3}, {"g", DaysAgo(78), 3},
    };
    // h: first 29 days ago, then "knew" every day: each a day after the last, before
    // the interval of two days or more: all early.
    for (int days = 29; days >= 1; --days)
        logged.push_back({"h", DaysAgo(days), 3});
    const Log log = MakeLog(logged);

    const MemoryModel model;   // 0.9: an interval is the stability, rounded
    // What the log was made to show.
    EXPECT_LE(model.IntervalDays(Alone(log, "a", model, DaysAgo(17)).state.stability), 16);
    EXPECT_LT(Alone(log, "c", model).state.stability, ProgressFigures::KnownStability);
    EXPECT_GE(Alone(log, "g", model).state.stability, ProgressFigures::KnownStability);
    EXPECT_LE(model.IntervalDays(Alone(log, "g", model, DaysAgo(198)).state.stability), 20);
    EXPECT_LE(model.IntervalDays(Alone(log, "g", model, DaysAgo(178)).state.stability), 100);
    // h's early reviews alone raised it past "known": the page must not count it.
    EXPECT_GE(Alone(log, "h", model).state.stability, ProgressFigures::KnownStability);

    const QStringList lines = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                               QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h"), QStringLiteral("a")};
    LocalCalendar calendar(QTimeZone::utc());
    QHash<QString, EntryMemory> memories;
    const HonestFigures figures = ComputeHonestFigures(lines, log.entries, log.reviews, model, calendar, T0, &memories);

    // Due: a (knew, forgot), b (knew), c (knew).
    EXPECT_EQ(figures.due.reviews, 4);
    EXPECT_EQ(figures.due.knew, 3);
    EXPECT_DOUBLE_EQ(figures.due.Share(), 0.75);
    // First: a, b (forgot), c, d, e, h.
    EXPECT_EQ(figures.first.reviews, 6);
    EXPECT_EQ(figures.first.knew, 5);
    // Early: a twice, b twice (one forgot), d once, h 28 times.
    EXPECT_EQ(figures.early.reviews, 33);
    EXPECT_EQ(figures.early.knew, 32);
    // Known: g alone; a was forgotten when due, h only reviewed early; f is new.
    EXPECT_EQ(figures.knownEntries, 1);
    EXPECT_EQ(figures.learningEntries, 5);

    // The memories of every entry of the log, up to now.
    EXPECT_EQ(memories.size(), log.entries.size());
    EXPECT_EQ(memories.value(QStringLiteral("d")).reviews, 2u);
    EXPECT_EQ(memories.value(QStringLiteral("h")).reviews, 29u);
}

TEST(ProgressHonestTest, WithAHigherRetentionTheSameReviewIsDue)
{
    // Knew at first (stability 2.3 days), then five days on (18 days), then twenty days
    // on. At 0.80 the intervals are 8 and 60 days: both early; at 0.90 2 and 18 days,
    // at 0.95 1 and 7: both due.
    const Log log = MakeLog({{"x", DaysAgo(29), 3}, {"x", DaysAgo(24), 3}, {"x", DaysAgo(4), 3}});
    const struct
    {
        double retention;
        int due, early;
    } cases[] = {{0.80, 0, 2}, {0.90, 2, 0}, {0.95, 2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.retention);
        MemoryModel model;
        model.SetDesiredRetention(c.retention);
        LocalCalendar calendar(QTimeZone::utc());
        const HonestFigures figures =
            ComputeHonestFigures({QStringLiteral("x")}, log.entries, log.reviews, model, calendar, T0);
        EXPECT_EQ(figures.first.reviews, 1);
        EXPECT_EQ(figures.due.reviews, c.due);
        EXPECT_EQ(figures.early.reviews, c.early);
    }
}

TEST(ProgressHonestTest, AnEmptyLog)
{
    const MemoryModel model;
    LocalCalendar calendar(QTimeZone::utc());
    const HonestFigures figures = ComputeHonestFigures({QStringLiteral("a")}, {}, {}, model, calendar, T0);
    EXPECT_EQ(figures.due.reviews, 0);
    EXPECT_LT(figures.due.Share(), 0);
    EXPECT_EQ(figures.knownEntries + figures.learningEntries, 0);
}

} // namespace
