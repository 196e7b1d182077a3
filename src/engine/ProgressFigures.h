#pragma once

#include "EntryMemory.h"
#include "LocalCalendar.h"
#include "MemoryModel.h"
#include "SpacedOrder.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// What the progress page shows, worked out apart from the drawing.
struct ProgressFigures
{
    static constexpr int Days = 30;
    // Stability below this many days is still being learnt.
    static constexpr double KnownStability = 21;

    // The distinct entries of the list.
    int newEntries = 0;        // never reviewed
    int learningEntries = 0;   // stability under KnownStability days
    int knownEntries = 0;
    // Reviews per local day, the oldest first: [Days - 1] is today.
    std::array<int, Days> knewPerDay{};     // grades 2..4
    std::array<int, Days> forgotPerDay{};   // grade 1
    // Entries of the list due per local day, today first; those overdue count today.
    std::array<int, Days> duePerDay{};
    int reviews = 0;           // over the Days days
    int knew = 0;
    double desiredRetention = MemoryModel::DefaultRetention;
    int badLines = 0;

    // The share of "knew" over the Days days; negative without reviews.
    double KnewShare() const { return reviews > 0 ? double(knew) / reviews : -1; }
};

ProgressFigures ComputeProgress(const QStringList &lines, const QHash<QString, EntryMemory> &memories,
                                const std::vector<RecentReview> &recent, const MemoryModel &model,
                                LocalCalendar &calendar, qint64 now, int badLines);
