#include "EntryMemory.h"

#include <cmath>

namespace {

constexpr double DaySeconds = 86400;

} // namespace

void EntryMemory::Add(const MemoryModel &model, LocalCalendar &calendar, qint64 time, int grade)
{
    const qint32 day = calendar.DayOf(time);
    if (reviews == 0) {
        state = model.First(grade);
        firstDay = day;
    } else {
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

std::vector<EntryMemory> ReplayReviews(const std::vector<Review> &reviews, size_t entryCount,
                                       const MemoryModel &model, LocalCalendar &calendar)
{
    std::vector<EntryMemory> memories(entryCount);
    for (const Review &review : reviews)
        memories[review.entry].Add(model, calendar, review.time, review.grade);
    return memories;
}
