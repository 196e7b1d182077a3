/*
 * Turns the list and its review history into counts, by two separate routes. ComputeProgress takes
 * memories worked out beforehand and sorts entries by stability and due day, and recent reviews by
 * the day they fell on. ComputeHonestFigures replays the log itself, judging each review against
 * the memory as it stood just before, and can hand the resulting memories back to the caller. Both
 * count a repeated line once and leave the borders between days to the calendar.
 */
#include "ProgressFigures.h"

#include <QSet>

#include <algorithm>

ProgressFigures ComputeProgress(const QStringList &lines, const QHash<QString, EntryMemory> &memories,
                                const std::vector<RecentReview> &recent, const MemoryModel &model,
                                LocalCalendar &calendar, qint64 now, int badLines)
{
    ProgressFigures figures;
    figures.desiredRetention = model.DesiredRetention();
    figures.badLines = badLines;
    const qint32 today = calendar.DayOf(now);

    QSet<QString> counted;
    for (const QString &line : lines) {
        if (counted.contains(line))
            continue;
        counted.insert(line);
        const auto found = memories.constFind(line);
        if (found == memories.cend() || found->reviews == 0) {
            ++figures.newEntries;
            continue;
        }
        if (found->state.stability < ProgressFigures::KnownStability)
            ++figures.learningEntries;
        else
            ++figures.knownEntries;
        // Subtracted in 64 bits, so distant days cannot overflow. An entry due three days ago
        // gives -3 and lands in bucket 0; one due in 30 days or more gets no bucket but stays
        // counted as learning or known.
        const qint64 ahead = qint64(found->DueDay(model, calendar)) - today;
        if (ahead < ProgressFigures::Days)
            ++figures.duePerDay[size_t(std::max<qint64>(ahead, 0))];
    }

    for (const RecentReview &review : recent) {
        const qint64 ago = qint64(today) - calendar.DayOf(review.time);
        if (ago < 0 || ago >= ProgressFigures::Days)
            continue;
        // Turns age into an oldest-first index: a review from today (ago 0) goes to 29, one from
        // 29 days ago to 0.
        const size_t day = size_t(ProgressFigures::Days - 1 - ago);
        ++figures.reviews;
        if (review.grade >= 2) {
            ++figures.knew;
            ++figures.knewPerDay[day];
        } else {
            ++figures.forgotPerDay[day];
        }
    }
    return figures;
}

HonestFigures ComputeHonestFigures(const QStringList &lines, const QStringList &entries,
                                   const std::vector<Review> &reviews, const MemoryModel &model,
                                   LocalCalendar &calendar, qint64 now, QHash<QString, EntryMemory> *memories)
{
    HonestFigures figures;
    const qint32 today = calendar.DayOf(now);
    const size_t count = size_t(entries.size());
    std::vector<EntryMemory> states(count);
    std::vector<double> proven(count, 0.0);
    ClearUpperVectorState();
    for (const Review &review : reviews) {
        // Stopping here relies on the reviews being sorted by time.
        if (review.time > now)
            break;   // a clock put back: not yet
        if (review.entry >= count)
            continue;
        EntryMemory &memory = states[review.entry];
        const qint32 day = calendar.DayOf(review.time);
        // The kind must be settled before AddOnDay below, which changes the memory it is judged
        // by.
        enum class Kind { First, Due, Early } kind;
        if (memory.reviews == 0)
            kind = Kind::First;
        else if (day >= memory.DueDay(model))
            kind = Kind::Due;
        else
            kind = Kind::Early;
        const bool knew = review.grade >= 2;
        if (today - day < ProgressFigures::Days) {
            ReviewShare &share = kind == Kind::First ? figures.first : kind == Kind::Due ? figures.due : figures.early;
            ++share.reviews;
            share.knew += knew ? 1 : 0;
        }
        memory.AddOnDay(model, review.time, day, review.grade);
        double &stability = proven[review.entry];
        // An early "knew" can lower the proven value but not raise it: with 10 proven and a new
        // stability of 14, it stays 10. Any other review takes the replayed stability whole, so a
        // later due review also brings in what early ones had added.
        stability = (kind == Kind::Early && knew) ? std::min(stability, memory.state.stability)
                                                  : memory.state.stability;
    }

    QHash<QString, int> numbers;
    numbers.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        numbers.insert(entries.at(i), int(i));
    QSet<QString> counted;
    for (const QString &line : lines) {
        if (counted.contains(line))
            continue;
        counted.insert(line);
        const int number = numbers.value(line, -1);
        // Lines absent from the log, or without a replayed review, count as neither learning nor
        // known.
        if (number < 0 || states[size_t(number)].reviews == 0)
            continue;
        if (proven[size_t(number)] >= ProgressFigures::KnownStability)
            ++figures.knownEntries;
        else
            ++figures.learningEntries;
    }
    if (memories) {
        memories->clear();
        memories->reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            memories->insert(entries.at(i), states[size_t(i)]);
    }
    return figures;
}
