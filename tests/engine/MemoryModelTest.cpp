// The memory model against states computed by the published reference scheduler
// (tests/engine/reference/make_memory_table.js), and the local calendar it counts in.

#include "EntryMemory.h"
#include "LocalCalendar.h"
#include "MemoryModel.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

qint64 Utc(const char *text)
{
    const QDateTime moment = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    EXPECT_TRUE(moment.isValid()) << text;
    return moment.toSecsSinceEpoch();
}

// Equal to four significant digits.
::testing::AssertionResult SameTo4Digits(double actual, double expected)
{
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 3);
    if (std::fabs(actual - expected) <= 0.5 * unit)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected << " to four digits";
}

struct Row
{
    std::string history;
    qint64 moment;
    int grade;
    QString retrievabilityBefore;
    double stability;
    double difficulty;
    int interval90;
    int interval80;
};

std::vector<Row> ReadTable()
{
    QFile file(QStringLiteral(KEMINTA_MEMORY_TABLE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << KEMINTA_MEMORY_TABLE;
    std::vector<Row> rows;
    file.readLine();   // the header
    while (!file.atEnd()) {
        const QStringList f = QString::fromUtf8(file.readLine()).chopped(1).split(QLatin1Char('\t'));
        if (f.size() != 8) {
            ADD_FAILURE() << "bad table row: " << f.join(QLatin1Char('|')).toStdString();
            continue;
        }
        rows.push_back({f[0].toStdString(), Utc(f[1].toLatin1().constData()), f[2].toInt(), f[3],
                        f[4].toDouble(), f[5].toDouble(), f[6].toInt(), f[7].toInt()});
    }
    return rows;
}

TEST(MemoryModelTest, MatchesTheReferenceAfterEveryReview)
{
    const std::vector<Row> rows = ReadTable();
    ASSERT_GT(rows.size(), 100u);
    const MemoryModel at90;
    MemoryModel at80;
    at80.SetDesiredRetention(0.80);
    // The table counts days in UTC.
    LocalCalendar calendar(QTimeZone::utc());
    std::map<std::string, EntryMemory> memories;
    std::map<int, int> grades;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.history + " at " + QDateTime::fromSecsSinceEpoch(row.moment, Qt::UTC)
                                               .toString(Qt::ISODate).toStdString());
        EntryMemory &memory = memories[row.history];
        if (row.retrievabilityBefore.isEmpty())
            EXPECT_EQ(memory.reviews, 0u);
        else
            EXPECT_TRUE(SameTo4Digits(memory.RetrievabilityAt(at90, row.moment), row.retrievabilityBefore.toDouble()));
        memory.Add(at90, calendar, row.moment, row.grade);
        ++grades[row.grade];
        EXPECT_TRUE(SameTo4Digits(memory.state.stability, row.stability));
        EXPECT_TRUE(SameTo4Digits(memory.state.difficulty, row.difficulty));
        EXPECT_EQ(at90.IntervalDays(memory.state.stability), row.interval90);
        EXPECT_EQ(at80.IntervalDays(memory.state.stability), row.interval80);
    }
    // All histories at once, interleaved in time as a log holds them: the replay of a
    // whole log leaves each entry as its own reviews did.
    std::vector<Review> log;
    std::map<std::string, quint32> numbers;
    for (const Row &row : rows) {
        const quint32 number = numbers.emplace(row.history, quint32(numbers.size())).first->second;
        log.push_back({row.moment, number, quint8(row.grade)});
    }
    std::stable_sort(log.begin(), log.end(), [](const Review &a, const Review &b) { return a.time < b.time; });
    const std::vector<EntryMemory> replayed = ReplayReviews(log, numbers.size(), at90, calendar);
    for (const auto &[history, number] : numbers) {
        const EntryMemory &one = memories[history];
        EXPECT_EQ(replayed[number].reviews, one.reviews) << history;
        EXPECT_EQ(replayed[number].lastReview, one.lastReview) << history;
        EXPECT_EQ(replayed[number].firstDay, one.firstDay) << history;
        EXPECT_DOUBLE_EQ(replayed[number].state.stability, one.state.stability) << history;
        EXPECT_DOUBLE_EQ(replayed[number].state.difficulty, one.state.difficulty) << history;
    }
    // The table covers what it is for: every grade, and both ends of both clamps.
    EXPECT_EQ(grades.size(), 4u);
    EXPECT_EQ(memories["stability at its ceiling"].state.stability, 36500);
    EXPECT_EQ(memories["stability at its floor"].state.stability, 0.001);
    EXPECT_EQ(memories["difficulty falls to its floor"].state.difficulty, 1);
}

TEST(MemoryModelTest, RetrievabilityIsNinetyPercentAfterOneStabilityAndDueAtTheDesiredRetention)
{
    MemoryModel model;
    EXPECT_NEAR(model.Retrievability(0, 5), 1, 1e-12);
    EXPECT_NEAR(model.Retrievability(5, 5), 0.9, 1e-12);
    EXPECT_NEAR(model.Retrievability(2.5, 5), std::pow(1 + (std::pow(0.9, -1 / 0.1542) - 1) * 0.5, -0.1542), 1e-12);
    EXPECT_NEAR(model.DaysUntilDue(5), 5, 1e-9);
    model.SetDesiredRetention(0.95);
    EXPECT_NEAR(model.Retrievability(model.DaysUntilDue(40), 40), 0.95, 1e-9);
    EXPECT_LT(model.IntervalDays(40), 40);
    // Out of range: the nearest end of 0.70..0.99.
    model.SetDesiredRetention(0.5);
    EXPECT_EQ(model.DesiredRetention(), 0.70);
    model.SetDesiredRetention(1.0);
    EXPECT_EQ(model.DesiredRetention(), 0.99);
    // Never less than a day.
    EXPECT_EQ(model.IntervalDays(0.001), 1);
}

// Local days: the calendar day of the user's zone, across midnight and the clock
// changes (in Berlin on 2026-03-29 01:00 UTC and 2026-10-25 01:00 UTC).
TEST(MemoryModelTest, LocalCalendarCountsTheZonesDays)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    LocalCalendar calendar(berlin);
    const struct
    {
        const char *utc;
        const char *local;
    } cases[] = {
        {"2026-03-28T22:59:59Z", "2026-03-28"},
        {"2026-03-28T23:00:00Z", "2026-03-29"},
        {"2026-03-29T00:30:00Z", "2026-03-29"},
        {"2026-03-29T21:59:59Z", "2026-03-29"},   // 23:59:59 summer time
        {"2026-03-29T22:00:00Z", "2026-03-30"},
        {"2026-10-24T21:59:59Z", "2026-10-24"},
        {"2026-10-24T22:00:00Z", "2026-10-25"},
        {"2026-10-25T22:59:59Z", "2026-10-25"},   // 23:59:59 winter time
        {"2026-10-25T23:00:00Z", "2026-10-26"},
        {"1969-12-31T23:30:00Z", "1970-01-01"},
        {"1969-12-31T22:30:00Z", "1969-12-31"},
    };
    for (const auto &c : cases) {
        // Each moment twice: once after a moment of another day, once after its own.
        EXPECT_EQ(LocalCalendar::DateOf(calendar.DayOf(Utc(c.utc))).toString(Qt::ISODate).toStdString(), c.local)
            << c.utc;
        EXPECT_EQ(LocalCalendar::DateOf(calendar.DayOf(Utc(c.utc))).toString(Qt::ISODate).toStdString(), c.local)
            << c.utc;
    }
}

// Two reviews an hour apart across local midnight are a day apart for the model, and
// the same two in a zone where both fall on one day use the same-day formula.
TEST(MemoryModelTest, ElapsedDaysBetweenReviewsAreLocalCalendarDays)
{
    const MemoryModel model;
    const qint64 first = Utc("2026-01-10T22:30:00Z");   // 23:30 in Berlin
    const qint64 second = Utc("2026-01-10T23:30:00Z");  // 00:30 the next day in Berlin
    LocalCalendar berlin(QTimeZone("Europe/Berlin"));
    LocalCalendar utc(QTimeZone::utc());
    EntryMemory inBerlin, inUtc;
    for (EntryMemory *memory : {&inBerlin, &inUtc}) {
        LocalCalendar &calendar = memory == &inBerlin ? berlin : utc;
        memory->Add(model, calendar, first, 3);
        memory->Add(model, calendar, second, 3);
    }
    const MemoryState start = model.First(3);
    EXPECT_DOUBLE_EQ(inBerlin.state.stability, model.Next(start, 1, 3).stability);
    EXPECT_DOUBLE_EQ(inUtc.state.stability, model.Next(start, 0, 3).stability);
    EXPECT_NE(inBerlin.state.stability, inUtc.state.stability);
    EXPECT_EQ(inBerlin.DueDay(model) - inBerlin.lastDay, model.IntervalDays(inBerlin.state.stability));
    EXPECT_EQ(LocalCalendar::DateOf(inBerlin.lastDay), QDate(2026, 1, 11));
}

} // namespace
