// Steps as the user writes them, and where the grades of an entry leave it in its
// learning and relearning steps.

#include "EntryMemory.h"
#include "LearningSteps.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(LearningStepsTest, ParsesTheUsualForm)
{
    struct Case
    {
        const char *text;
        std::optional<std::vector<qint32>> steps;
        const char *formatted;   // FormatSteps of the steps
    };
    const Case cases[] = {
        {"1m 10m", std::vector<qint32>{60, 600}, "1m 10m"},
        {"30s", std::vector<qint32>{30}, "30s"},
        {" 1h,  90s , 1D ", std::vector<qint32>{3600, 90, 86400}, "1h 90s 1d"},
        {"120m", std::vector<qint32>{7200}, "2h"},
        {"", std::vector<qint32>{}, ""},
        {"  ", std::vector<qint32>{}, ""},
        // Not steps: no unit, a unit alone, an unknown unit, zero, more than a day,
        // a fraction, a sign, too many steps.
        {"10", std::nullopt, ""},
        {"m", std::nullopt, ""},
        {"10w", std::nullopt, ""},
        {"0m", std::nullopt, ""},
        {"25h", std::nullopt, ""},
        {"1.5m", std::nullopt, ""},
        {"-1m", std::nullopt, ""},
        {"1m 1m 1m 1m 1m 1m 1m 1m 1m 1m 1m", std::nullopt, ""},
        {"99999d", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::vector<qint32>> steps = ParseSteps(QString::fromUtf8(c.text));
        EXPECT_EQ(steps, c.steps);
        if (steps)
            EXPECT_EQ(FormatSteps(*steps).toStdString(), c.formatted);
    }
}

// Grades given one after the other, a minute apart; after each, the phase and the wait
// until the entry is shown again (0 once it has left its steps).
TEST(LearningStepsTest, GradesMoveAnEntryThroughItsSteps)
{
    struct After
    {
        int grade;
        StepPhase phase;
        qint32 wait;
    };
    struct Case
    {
        const char *name;
        std::vector<After> grades;
    };
    using P = StepPhase;
    const Case cases[] = {
        {"Knew twice: through both learning steps",
         {{3, P::Learning, 600}, {3, P::Graduated, 0}}},
        {"Forgot starts again, Hard repeats the step",
         {{1, P::Learning, 60}, {3, P::Learning, 600}, {2, P::Learning, 600}, {1, P::Learning, 60},
          {3, P::Learning, 600}, {3, P::Graduated, 0}}},
        {"Easy leaves the steps at once",
         {{4, P::Graduated, 0}}},
        {"Forgot after the steps: the relearning step, then the model",
         {{4, P::Graduated, 0}, {3, P::Graduated, 0}, {1, P::Relearning, 600}, {1, P::Relearning, 600},
          {3, P::Graduated, 0}}},
    };
    const MemoryModel model;
    LocalCalendar calendar(QTimeZone::utc());
    const StepPlan plan = StepPlan::Defaults();
    constexpr qint64 T0 = 1'800'000'000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntryMemory memory;
        EntryMemory modelOnly;
        qint64 now = T0;
        for (const After &after : c.grades) {
            memory.Add(model, calendar, now, after.grade, plan);
            modelOnly.Add(model, calendar, now, after.grade);
            EXPECT_EQ(memory.phase, after.phase) << "grade " << after.grade;
            EXPECT_EQ(memory.InSteps() ? memory.stepDue - now : 0, after.wait) << "grade " << after.grade;
            // The steps never touch the memory state.
            EXPECT_EQ(memory.state.stability, modelOnly.state.stability);
            EXPECT_EQ(memory.state.difficulty, modelOnly.state.difficulty);
            now += 60;
        }
    }
}

TEST(LearningStepsTest, WithoutStepsEveryEntryIsGraduated)
{
    const MemoryModel model;
    LocalCalendar calendar(QTimeZone::utc());
    EntryMemory memory;
    for (const int grade : {1, 1, 3, 1})
        memory.Add(model, calendar, 1'800'000'000, grade, StepPlan());
    EXPECT_FALSE(memory.InSteps());
    EXPECT_EQ(memory.DueDay(model, calendar), memory.DueDay(model));
}

} // namespace
