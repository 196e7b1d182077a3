#pragma once

#include "LearningSteps.h"
#include "LocalCalendar.h"
#include "MemoryModel.h"

#include <QtGlobal>

#include <limits>
#include <vector>

// One line of the review log once read: the moment in UTC seconds, the grade (1..4)
// and the entry, as a number the reader gave its text.
struct Review
{
    qint64 time;
    quint32 entry;
    quint8 grade;
};

// What the reviews of one entry left.
struct EntryMemory
{
    MemoryState state;
    qint64 lastReview = 0;   // UTC seconds
    qint32 lastDay = 0;      // local day of the last review (LocalCalendar)
    qint32 firstDay = 0;     // local day of the first review
    quint32 reviews = 0;     // 0: never reviewed, the rest is unset
    // The learning or relearning step the entry is in, and when that step has passed.
    StepPhase phase = StepPhase::Graduated;
    quint8 step = 0;
    qint64 stepDue = 0;      // UTC seconds; while not Graduated
    // The local day of the last review given once the entry had left its steps: what
    // the day's limit of reviews counts.
    qint32 reviewDay = std::numeric_limits<qint32>::min();

    // Adds a review that comes after the ones already in. The steps only decide when
    // the entry comes back; the memory state sees every review.
    void Add(const MemoryModel &model, LocalCalendar &calendar, qint64 time, int grade,
             const StepPlan &plan = StepPlan())
    {
        AddOnDay(model, time, calendar.DayOf(time), grade, plan);
    }
    void AddOnDay(const MemoryModel &model, qint64 time, qint32 day, int grade, const StepPlan &plan = StepPlan());
    bool InSteps() const { return reviews > 0 && phase != StepPhase::Graduated; }
    // The probability of recall at `now`; 0 for an entry never reviewed.
    double RetrievabilityAt(const MemoryModel &model, qint64 now) const;
    // The moment retrievability falls to the desired retention (UTC seconds).
    qint64 DueMoment(const MemoryModel &model) const;
    // The local day the next review is due by the model alone: the last review's day plus
    // the interval.
    qint32 DueDay(const MemoryModel &model) const { return lastDay + model.IntervalDays(state.stability); }
    // "Due today" everywhere (the card, the progress page, the tool): the day its step
    // passes while in steps, else DueDay(model). Due when this is today or earlier.
    qint32 DueDay(const MemoryModel &model, LocalCalendar &calendar) const
    {
        return InSteps() ? calendar.DayOf(stepDue) : DueDay(model);
    }
};

// Clears the upper halves of the AVX registers when the processor has them. Code
// elsewhere in the process (in Qt, as measured; which function was not found) can
// leave them in use; until they are cleared every switch between our SSE code and the
// math library's AVX code costs about a hundred cycles, which made the powers and
// exponentials of a replay twenty times slower. Call before a long run of math.
void ClearUpperVectorState();

// The memory of every entry from reviews sorted by time; `entryCount` entries,
// numbered as in the reviews. Works through one entry's reviews after the other: a
// pass in time order jumps to another entry's memory at every review, which cost a
// fifth of the replay's time at a million reviews.
std::vector<EntryMemory> ReplayReviews(const std::vector<Review> &reviews, size_t entryCount,
                                       const MemoryModel &model, LocalCalendar &calendar,
                                       const StepPlan &plan = StepPlan());
