#include "ProgressFigures.h"

#include <QSet>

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
        const qint64 ahead = qint64(found->DueDay(model)) - today;
        if (ahead < ProgressFigures::Days)
            ++figures.duePerDay[size_t(std::max<qint64>(ahead, 0))];
    }

    for (const RecentReview &review : recent) {
        const qint64 ago = qint64(today) - calendar.DayOf(review.time);
        if (ago < 0 || ago >= ProgressFigures::Days)
            continue;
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
