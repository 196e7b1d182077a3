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
    std::vector<LoggedReview> log;   // entries of the log have left their steps
    int newPerDay;
    std::vector<Step> steps;
    const char *learnSteps = "";
    const char *relearnSteps = "";
    int reviewsPerDay = 0;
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
        {"never graded: the whole list in turn, across days, never the same twice in a row",
         "n1|n2|n3",
         {},
         2,
         {{0, "n1"}, {10, "n2"}, {20, "n3"}, {30, "n1"}, {Day, "n2"}, {Day + 10, "n3"}, {Day + 20, "n1"}}},
        {"the new entries a day are those graded for the first time; the next day brings more",
         "n1|n2|n3|n4",
         {},
         2,
         // Once two were graded, the round over them; the next day n3 and n4.
         {{0, "n1", 3}, {10, "n2", 3}, {20, "n1"}, {30, "n2"}, {40, "n1"}, {Day, "n3"}, {Day + 10, "n4"}}},
        {"new entries reviewed today count against the day's new entries",
         "old|n1|n2|n3",
         {{"old", -2 * Hour, 3}},
         2,
         {{0, "n1", 3}, {10, "old"}, {20, "n1"}, {30, "old"}}},
        {"fallback: rounds over the reviewed entries, the lowest retrievability first",
         "strong|weak|n1",
         {{"strong", -2 * Day, 4}, {"weak", -Day, 3}},
         0,
         {{0, "weak"}, {10, "strong"}, {20, "weak"}, {30, "strong"}}},
        {"a due entry left ungraded does not hold the card",
         "a|b|c",
         {{"a", -20 * Day, 3}, {"b", -10 * Day, 3}, {"c", -Hour, 3}},
         0,
         // Each due entry once, then rounds over all three, the lowest first.
         {{0, "a"}, {10, "b"}, {20, "a"}, {30, "b"}, {40, "c"}, {50, "a"}}},
        {"one due entry left and nothing new: never shown twice in a row",
         "a|b",
         {{"a", -20 * Day, 3}, {"b", -Hour, 3}},
         0,
         {{0, "a"}, {10, "b"}, {20, "a"}, {30, "b"}}},
        {"without steps a forgotten entry comes back on its due day",
         "a|b|n",
         {{"a", -20 * Day, 3}, {"b", -Hour, 3}},
         0,
         {{0, "a", 1}, {10, "b"}, {Day, "a"}}},
        {"learning steps: a graded new entry comes back once its step has passed, before new ones",
         "n1|n2|n3|n4|n5",
         {},
         5,
         // n1 Forgot: back after 1m; n2 Knew: the second step, 10m. Shown and not graded,
         // n3 stays new and the walk comes round to it again.
         {{0, "n1", 1}, {10, "n2", 3}, {20, "n3"}, {70, "n1", 3}, {80, "n4"}, {90, "n5"}, {100, "n3"},
          {620, "n2", 3}, {680, "n1", 3}, {690, "n4"}},
         "1m 10m", "10m"},
        {"relearning: Forgot brings an entry back after its step, early when nothing else is left",
         "a|b|c",
         {{"a", -20 * Day, 3}, {"b", -Hour, 3}, {"c", -2 * Hour, 3}},
         0,
         // At 10 the step is not the next (a was just on the card), at 20 it is shown
         // early; forgotten again it is back as soon as its 10m have passed.
         {{0, "a", 1}, {10, "c"}, {20, "a", 1}, {30, "b"}, {620, "a", 3}, {630, "c"}},
         "1m 10m", "10m"},
        {"after a break: at most the reviews a day, the lowest retrievability first, new ones spread",
         "d1|d2|d3|d4|d5|d6|d7|d8|n1|n2",
         {{"d1", -40 * Day, 3}, {"d2", -39 * Day, 3}, {"d3", -38 * Day, 3}, {"d4", -37 * Day, 3},
          {"d5", -36 * Day, 3}, {"d6", -35 * Day, 3}, {"d7", -34 * Day, 3}, {"d8", -33 * Day, 3}},
         2,
         // Six due ones today with the two new ones among them; the other two tomorrow.
         {{0, "d1", 3}, {10, "d2", 3}, {20, "n1", 4}, {30, "d3", 3}, {40, "d4", 3}, {50, "n2", 4},
          {60, "d5", 3}, {70, "d6", 3}, {Day, "d7", 3}, {Day + 10, "d8", 3}},
         "", "", 6},
        {"lines with the same text are one entry, shown at its first line",
         "x|y|x|y",
         {},
         5,
         {{0, "x"}, {10, "y"}, {20, "x"}, {30, "y"}}},
        {"an entry changed in the editor is new, its old history stays",
         "a|b",
         {{"a", -Day, 3}},
         5,
         {{0, "b"}, {10, "a", 0, "a2|b"}, {20, "a2"}}},
        {"no new entry allowed and nothing reviewed: the walk through the list still fills the card",
         "n1|n2",
         {},
         0,
         {{0, "n1"}, {10, "n2"}, {20, "n1"}}},
    };
    return cases;
}

StepPlan PlanOf(const char *learn, const char *relearn)
{
    return {ParseSteps(QString::fromUtf8(learn)).value(), ParseSteps(QString::fromUtf8(relearn)).value()};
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
        picker.SetReviewsPerDay(c.reviewsPerDay);
        picker.SetSteps(PlanOf(c.learnSteps, c.relearnSteps));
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

// A user who never grades, the program restarted between the picks (a new picker that
// is handed the walk's line the settings file kept), over several days.
TEST(MemoryPickerTest, NeverGradedWalksTheListAcrossRestarts)
{
    const MemoryModel model;
    LocalCalendar calendar(QTimeZone::utc());
    const QStringList lines = Lines("n1|n2|n3|n4|n5|n6|n7");
    QStringList seen;
    int walkLine = 0;
    for (int run = 0; run < 5; ++run) {
        MemoryPicker picker(model, calendar);
        picker.SetNewPerDay(2);
        picker.SetWalkLine(walkLine);
        picker.SetLines(lines, T0 + run * Day);
        picker.SetMemories({}, T0 + run * Day);
        for (int pick = 0; pick < 3; ++pick)
            seen.append(lines.at(picker.Next(T0 + run * Day + pick * 10)));
        walkLine = picker.WalkLine();
    }
    QStringList expected;
    for (int i = 0; i < 15; ++i)
        expected.append(lines.at(i % lines.size()));
    EXPECT_EQ(seen, expected);
}

// The day starts at 04:00 local time (Berlin, an hour ahead of UTC in December): a
// review at 23:50 and one at 00:10 are one day, an entry due on a day is due from 04:00.
TEST(MemoryPickerTest, TheDayStartsAtItsHour)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    const auto local = [&](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 12, day), QTime(hour, minute), berlin).toSecsSinceEpoch();
    };
    const MemoryModel model;
    LocalCalendar calendar(berlin, 4);
    struct Boundary
    {
        qint64 first, second;
        bool sameDay;
    };
    const Boundary boundaries[] = {
        {local(15, 23, 50), local(16, 0, 10), true},
        {local(15, 23, 50), local(16, 3, 59), true},
        {local(15, 23, 50), local(16, 4, 0), false},
        {local(15, 3, 59), local(15, 4, 0), false},
    };
    for (const Boundary &b : boundaries) {
        SCOPED_TRACE(QDateTime::fromSecsSinceEpoch(b.second, berlin).toString().toStdString());
        EntryMemory memory;
        memory.Add(model, calendar, b.first, 3);
        memory.Add(model, calendar, b.second, 3);
        EXPECT_EQ(memory.lastDay == memory.firstDay, b.sameDay);
        // The same-day formula for a review on one day: the model says the same.
        EXPECT_DOUBLE_EQ(memory.state.stability,
                         model.Next(model.First(3), b.sameDay ? 0 : 1, 3).stability);
    }

    EXPECT_EQ(calendar.StartOf(calendar.DayOf(local(16, 3, 59))), local(15, 4, 0));
    EXPECT_EQ(calendar.StartOf(calendar.DayOf(local(16, 4, 0))), local(16, 4, 0));

    // "a" reviewed at noon two days before the 17th: due on the 17th (its interval is 2
    // days), from 04:00. "n" is new; due entries come first.
    struct Moment
    {
        qint64 at;
        const char *expect;
        int newToday;
    };
    const Moment moments[] = {
        {local(17, 3, 59), "n", 1},
        {local(17, 4, 0), "a", 0},
        {local(16, 23, 0), "n", 1},
    };
    for (const Moment &m : moments) {
        SCOPED_TRACE(m.expect);
        QHash<QString, EntryMemory> memories;
        memories["a"].Add(model, calendar, local(15, 12, 0), 3);
        memories["n0"].Add(model, calendar, local(16, 4, 30), 3);
        ASSERT_EQ(memories["a"].DueDay(model, calendar), calendar.DayOf(local(17, 4, 0)));
        MemoryPicker picker(model, calendar);
        picker.SetNewPerDay(5);
        picker.SetLines(Lines("n|a|n0"), m.at);
        picker.SetMemories(memories, m.at);
        EXPECT_EQ(picker.NewOn(m.at), m.newToday);
        EXPECT_EQ(Lines("n|a|n0").at(picker.Next(m.at)).toStdString(), m.expect);
    }
}

TEST(MemoryPickerTest, EditedEntryKeepsItsOldHistory)
{
    const MemoryModel model;
    LocalCalendar calendar(QTimeZone::utc());
    MemoryPicker picker(model, calendar);
    picker.SetSteps({});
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
