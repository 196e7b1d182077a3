/*
 * Turns graded reviews into the memory state of an entry, one review at a time or for a whole log
 * at once. AddOnDay runs the steps and the memory model side by side on the same review: the steps
 * set phase and stepDue, the model sets stability and difficulty. ReplayReviews groups a log by
 * entry and feeds each group through AddOnDay, which relies on the reviews coming in time order.
 */
#include "EntryMemory.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr double DaySeconds = 86400;

} // namespace

void EntryMemory::AddOnDay(const MemoryModel &model, qint64 time, qint32 day, int grade, const StepPlan &plan)
{
    const bool first = reviews == 0;
    if (first) {
        phase = StepPhase::Learning;
        step = 0;
    } else if (phase == StepPhase::Graduated) {
        reviewDay = day;
        if (grade == 1) {
            phase = StepPhase::Relearning;
            step = 0;
        }
    }
    // Within the steps (a first review counts as one): "Forgot" starts them again, "Hard"
    // repeats the step, "Knew" moves to the next, "Easy" leaves them.
    const bool entered = !first && phase == StepPhase::Relearning && step == 0 && grade == 1;
    if (phase != StepPhase::Graduated && !entered) {
        if (grade == 1)
            step = 0;
        else if (grade == 3)
            step = quint8(std::min(int(step) + 1, 255));
        else if (grade == 4)
            phase = StepPhase::Graduated;
    }
    // With learn steps of 60 and 600 seconds, a first review graded 3 makes step 1, due in 600
    // seconds; another 3 makes step 2, past the end, and graduates the entry. An empty list
    // graduates it at once.
    if (phase != StepPhase::Graduated) {
        const std::vector<qint32> &steps = phase == StepPhase::Learning ? plan.learn : plan.relearn;
        if (step < steps.size())
            stepDue = time + steps[step];
        else
            phase = StepPhase::Graduated;
    }
    if (first) {
        state = model.First(grade);
        firstDay = day;
    } else {
        // lastDay still holds the previous review's day here, so this has to run before the fields
        // below are overwritten.
        state = model.Next(state, day - lastDay, grade);
    }
    lastReview = time;
    lastDay = day;
    ++reviews;
}

double EntryMemory::RetrievabilityAt(const MemoryModel &model, qint64 now) const
{
    if (reviews == 0)
        return 0;
    return model.Retrievability(double(now - lastReview) / DaySeconds, state.stability);
}

qint64 EntryMemory::DueMoment(const MemoryModel &model) const
{
    return lastReview + qint64(std::ceil(model.DaysUntilDue(state.stability) * DaySeconds));
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) static void ZeroUpper()
{
    _mm256_zeroupper();
}

void ClearUpperVectorState()
{
    // ZeroUpper executes an AVX instruction, which a processor without AVX cannot run, so the
    // check comes first; its answer is kept for later calls.
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        ZeroUpper();
}
#else
void ClearUpperVectorState()
{
}
#endif

std::vector<EntryMemory> ReplayReviews(const std::vector<Review> &reviews, size_t entryCount,
                                       const MemoryModel &model, LocalCalendar &calendar, const StepPlan &plan)
{
    // Each entry's reviews together, in time order, with their local days (looked up
    // in time order, where the calendar's cache holds).
    std::vector<quint32> start(entryCount + 1, 0);
    for (const Review &review : reviews)
        ++start[review.entry + 1];
    // Running totals turn the counts into offsets: counts 2, 0, 1 give start 0, 2, 2, 3, and entry
    // i owns steps from start[i] up to, not including, start[i + 1].
    for (size_t i = 0; i < entryCount; ++i)
        start[i + 1] += start[i];
    struct Step
    {
        qint64 time;
        qint32 day;
        qint32 grade;
    };
    std::vector<Step> steps(reviews.size());
    {
        // A copy to advance while filling, so that start keeps the group bounds for the replay
        // below.
        std::vector<quint32> next(start.begin(), start.end() - 1);
        for (const Review &review : reviews)
            steps[next[review.entry]++] = {review.time, calendar.DayOf(review.time), review.grade};
    }
    std::vector<EntryMemory> memories(entryCount);
    ClearUpperVectorState();
    for (size_t entry = 0; entry < entryCount; ++entry) {
        EntryMemory memory;
        for (quint32 i = start[entry]; i < start[entry + 1]; ++i)
            memory.AddOnDay(model, steps[i].time, steps[i].day, steps[i].grade, plan);
        memories[entry] = memory;
    }
    return memories;
}
