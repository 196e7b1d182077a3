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

// Reviews of one kind over the Days days and how many of them were "knew".
struct ReviewShare
{
    int reviews = 0;
    int knew = 0;
    // Negative without reviews.
    double Share() const { return reviews > 0 ? double(knew) / reviews : -1; }
};

// The figures that ask what the model expected of each review, worked out from the
// whole review log. Only a review whose entry was due tells how well the schedule
// keeps what it taught: the share of "knew" among them is the true retention, the
// one to set beside the desired retention. First reviews (the learner meets the
// entry) and early ones (before the due day: learning steps, a click on >>) are
// counted apart.
struct HonestFigures
{
    ReviewShare due;     // the entry's due day had come
    ReviewShare first;
    ReviewShare early;
    // The list's reviewed entries by the stability their due reviews gave them: early
    // reviews that raised it are not taken as proof, a "Forgot" always counts.
    int learningEntries = 0;
    int knownEntries = 0;
};

// Replays `reviews` (sorted by time; entries numbered as in `entries`) up to `now`.
// `memories`, when given, receives the memory of every entry of the log.
HonestFigures ComputeHonestFigures(const QStringList &lines, const QStringList &entries,
                                   const std::vector<Review> &reviews, const MemoryModel &model,
                                   LocalCalendar &calendar, qint64 now,
                                   QHash<QString, EntryMemory> *memories = nullptr);

ProgressFigures ComputeProgress(const QStringList &lines, const QHash<QString, EntryMemory> &memories,
                                const std::vector<RecentReview> &recent, const MemoryModel &model,
                                LocalCalendar &calendar, qint64 now, int badLines);
