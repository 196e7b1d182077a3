// The spaced order's rules as a table: each case a list, the reviews already in the
// log, and the picks expected at given moments (with a grade given to some).

#include "MemoryPicker.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr qint64 Hour = 3600;
constexpr qint64 Day = 86400;
// 2026-12-15T12:00:00Z, noon of a UTC day: the tests count days in UTC.
const qint64 T0 = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

struct LoggedReview
{
    const char *entry;
    qint64 at;   // relative to T0
    int grade;
};

struct Step
{
    qint64 at;                   // relative to T0
    const char *expect;          // the picked line's text
    int grade = 0;               // when not 0, the pick is graded at the same moment
    const char *linesAfter = nullptr;   // when set, the list changes to these ("|" between lines)
};

struct PickCase
{
    const char *name;
    const char *lines;
    std::vector<LoggedReview> log;
    int newPerDay;
    std::vector<Step> steps;
};

QStringList Lines(const char *joined)
{
    return QString::fromUtf8(joined).split(QLatin1Char('|'));
}

const std::vector<PickCase> &Cases()
{
    static const std::vector<PickCase> cases = {
        {"due entries first, the lowest retrievability first, then new ones in list order",
         "new1|fresh|due-some|due-most|new2",
         {{"due-most", -10 * Day, 3}, {"due-some", -4 * Day, 3}, {"fresh", -Hour, 3}},
         20,
         {{0, "due-most"}, {1, "due-some"}, {2, "new1"}, {3, "new2"}}},
        {"due entries are ranked again as time passes: a short stability falls faster",
         "z|x|y",
         // At T0 x has the lower retrievability (1.50 stabilities elapsed against y's
         // 1.30); a day later y has (1.73 against 1.52).
         {{"z", -20 * Day, 1},
          {"x", -(84 * Day + 5 * Hour), 3}, {"x", -(81 * Day + 5 * Hour), 3}, {"x", -(71 * Day + 5 * Hour), 3},
          {"y", -3 * Day, 3}},
         0,
         {{0, "z"}, {Day, "y"}, {Day + 10, "x"}}},
        {"at most the new entries a day; the next day brings more",
         "n1|n2|n3|n4|n5",
         {},
         2,
         {{0, "n1"}, {10, "n2"}, {20, "n1"}, {30, "n2"}, {40, "n1"},
          {Day, "n3"}, {Day + 10, "n4"}, {Day + 20, "n2"}, {Day + 30, "n1"}}},
        {"new entries reviewed today count against the day's new entries",
         "old|n1|n2|n3",
         {{"old", -2 * Hour, 3}},
         2,
         // Then the round: n1 (never graded: 0) before old.
         {{0, "n1"}, {10, "n1"}, {20, "old"}, {30, "n1"}}},
        {"fallback: never graded ranks as 0, then the lowest retrievability, ties seen longest ago",
         "strong|weak|n1|n2",
         {{"strong", -2 * Day, 4}, {"weak", -Day, 2}},
         2,
         // n1 and n2 are this day's two new entries; then the round: n1 and n2 (R = 0,
         // n1 seen first), weak, strong; then the next round in the same order.
         {{0, "n1"}, {10, "n2"}, {20, "n1"}, {30, "n2"}, {40, "weak"}, {50, "strong"}, {60, "n1"}}},
        {"a due entry left ungraded does not hold the card",
         "a|b|c",
         {{"a", -20 * Day, 3}, {"b", -10 * Day, 3}, {"c", -Hour, 3}},
         0,
         // Each due entry once, then rounds over all three, the lowest first.
         {{0, "a"}, {10, "b"}, {20, "a"}, {30, "b"}, {40, "c"}, {50, "a"}}},
        {"a graded entry leaves the due group; forgotten, it comes back when due",
         "a|n",
         {{"a", -20 * Day, 3}},
         5,
         {{0, "a", 1}, {10, "n"}, {20, "n"}, {Day, "a"}}},
        {"lines with the same text are one entry, shown at its first line",
         "x|y|x|y",
         {},
         5,
         {{0, "x"}, {10, "y"}, {20, "x"}, {30, "y"}}},
        {"an entry changed in the editor is new, its old history stays",
         "a|b",
         {{"a", -Day, 3}},
         5,
         {{0, "b"}, {10, "b", 0, "a2|b"}, {20, "a2"}}},
        {"no new entry allowed and nothing seen: list order still fills the card",
         "n1|n2",
         {},
         0,
         {{0, "n1"}, {10, "n1"}}},
    };
    return cases;
}

TEST(MemoryPickerTest, Rules)
{
    for (const PickCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        const MemoryModel model;
        LocalCalendar calendar(QTimeZone::utc());
        QHash<QString, EntryMemory> memories;
        for (const LoggedReview &review : c.log)
            memories[QString::fromUtf8(review.entry)].Add(model, calendar, T0 + review.at, review.grade);
        MemoryPicker picker(model, calendar);
        picker.SetNewPerDay(c.newPerDay);
        QStringList lines = Lines(c.lines);
        picker.SetLines(lines, T0);
        picker.SetMemories(memories, T0);
        int step = 0;
        for (const Step &s : c.steps) {
            const int index = picker.Next(T0 + s.at);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, lines.size());
            EXPECT_EQ(lines.at(index).toStdString(), s.expect) << "pick " << step;
            // A repeated line is never the one shown.
            EXPECT_EQ(lines.indexOf(lines.at(index)), index) << "pick " << step;
            if (s.grade)
                picker.Record(lines.at(index), s.grade, T0 + s.at);
            if (s.linesAfter) {
                lines = Lines(s.linesAfter);
                picker.SetLines(lines, T0 + s.at);
            }
            ++step;
        }
    }
}

TEST(MemoryPickerTest, EditedEntryKeepsItsOldHistory)
{
    const MemoryModel model;
    LocalCalendar calendar(QTimeZone::utc());
    MemoryPicker picker(model, calendar);
    picker.SetLines({"a", "b"}, T0);
    picker.Record("a", 3, T0);
    picker.SetLines({"a2", "b"}, T0 + 10);
    EXPECT_EQ(picker.Memories().value("a").reviews, 1u);
    EXPECT_EQ(picker.Memories().value("a2").reviews, 0u);
    // Changed back, the entry has its history again and is not new.
    picker.SetNewPerDay(0);
    picker.SetLines({"a", "b"}, T0 + 20);
    EXPECT_EQ(picker.Next(T0 + 30), 0);
}

TEST(MemoryPickerTest, EmptyListPicksNothing)
{
    const MemoryModel model;
    LocalCalendar calendar(QTimeZone::utc());
    MemoryPicker picker(model, calendar);
    EXPECT_EQ(picker.Next(T0), -1);
    picker.SetLines({}, T0);
    EXPECT_EQ(picker.Next(T0), -1);
}

} // namespace
