#pragma once

#include "EntryMemory.h"
#include "LocalCalendar.h"
#include "MemoryModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The reviews a day the spaced order is expected to ask for in the coming days, from
// the memory of the list's entries, so that a desired retention can be chosen knowing
// its cost. Each day every entry whose due day has come is reviewed; the answer is
// "Knew" with the entry's retrievability on that day and "Forgot" otherwise, and both
// outcomes are followed, weighted by their probability: the figures are expectations,
// the same on every run. New entries are met in list order, "new a day" of them a day;
// today's figure is what is left of today.
// Learning steps within a day are not counted.
struct SimulationInput
{
    std::vector<EntryMemory> reviewed;   // the list's entries that have reviews
    int newEntries = 0;                  // entries never reviewed
    int newPerDay = 20;
    // New entries still to come today: "new a day" less those first graded today
    // (negative: the whole "new a day").
    int newLeftToday = -1;
    // The chance of "Knew" at an entry's first review: the user's own share where the
    // log has enough first reviews, else even.
    double firstKnew = DefaultFirstKnew;
    qint32 today = 0;                    // local day of the first simulated day

    static constexpr double DefaultFirstKnew = 0.5;
};

// What the simulation starts from: the distinct lines of the list with their memories
// (an entry missing from `memories`, or without reviews, is new).
SimulationInput SimulationFromList(const QStringList &lines, const QHash<QString, EntryMemory> &memories,
                                   int newPerDay, qint32 today);

struct HonestFigures;

// The same from the review log (sorted by time, entries numbered as in `entries`) up to
// `now`, as the progress page and keminta-words start it: the chance of "Knew" at a
// first review is the log's share over the last days when it has MinFirstReviews of
// them. `honest`, when given, receives the log's figures at the model's retention.
SimulationInput SimulationFromLog(const QStringList &lines, const QStringList &entries,
                                  const std::vector<Review> &reviews, const MemoryModel &model,
                                  int newPerDay, LocalCalendar &calendar, qint64 now,
                                  HonestFigures *honest = nullptr);
inline constexpr int MinFirstReviews = 10;

// Expected reviews on each of `days` days, today first, at `retention`.
std::vector<double> SimulateReviews(const SimulationInput &input, double retention, int days);

// The retentions compared: the chosen one with 0.80, 0.85 and 0.95, ascending, once each.
std::vector<double> ComparedRetentions(double chosen);
