#include "Simulator.h"

#include "ProgressFigures.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// An outcome less likely than this, over the entry's whole course, is given to its
// sibling: the trees of outcomes stay small while each entry still counts as one
// entry on every day.
constexpr double MinWeight = 0.01;

constexpr int KnewGrade = 3;
constexpr int ForgotGrade = 1;

struct Branch
{
    double weight;
    MemoryState state;
    qint32 lastDay;
};

// Follows one entry (or `weight` entries alike) from its last review to the end of the
// simulated days, adding the expected reviews of each day to `perDay`.
void Follow(const MemoryModel &model, Branch start, qint32 firstDay, std::vector<double> &perDay,
            std::vector<Branch> &stack)
{
    const qint32 end = firstDay + qint32(perDay.size());
    const double least = MinWeight * start.weight;
    stack.clear();
    stack.push_back(start);
    while (!stack.empty()) {
        const Branch branch = stack.back();
        stack.pop_back();
        // An overdue entry is reviewed on the first day.
        const qint32 day = std::max(branch.lastDay + model.IntervalDays(branch.state.stability), firstDay);
        if (day >= end)
            continue;
        perDay[size_t(day - firstDay)] += branch.weight;
        const int elapsed = day - branch.lastDay;
        const double knew = model.Retrievability(elapsed, branch.state.stability);
        double knewWeight = branch.weight * knew;
        double forgotWeight = branch.weight - knewWeight;
        if (forgotWeight < least) {
            knewWeight = branch.weight;
            forgotWeight = 0;
        } else if (knewWeight < least) {
            forgotWeight = branch.weight;
            knewWeight = 0;
        }
        if (knewWeight > 0)
            stack.push_back({knewWeight, model.Next(branch.state, elapsed, KnewGrade), day});
        if (forgotWeight > 0)
            stack.push_back({forgotWeight, model.Next(branch.state, elapsed, ForgotGrade), day});
    }
}

} // namespace

SimulationInput SimulationFromList(const QStringList &lines, const QHash<QString, EntryMemory> &memories,
                                   int newPerDay, qint32 today)
{
    SimulationInput input;
    input.newPerDay = newPerDay;
    input.today = today;
    int firstToday = 0;
    QSet<QString> counted;
    counted.reserve(lines.size());
    for (const QString &line : lines) {
        if (counted.contains(line))
            continue;
        counted.insert(line);
        const auto found = memories.constFind(line);
        if (found == memories.cend() || found->reviews == 0)
            ++input.newEntries;
        else
            input.reviewed.push_back(*found);
        if (found != memories.cend() && found->reviews > 0 && found->firstDay == today)
            ++firstToday;
    }
    input.newLeftToday = std::max(0, newPerDay - firstToday);
    return input;
}

SimulationInput SimulationFromLog(const QStringList &lines, const QStringList &entries,
                                  const std::vector<Review> &reviews, const MemoryModel &model,
                                  int newPerDay, LocalCalendar &calendar, qint64 now, HonestFigures *honest)
{
    QHash<QString, EntryMemory> memories;
    const HonestFigures figures = ComputeHonestFigures(lines, entries, reviews, model, calendar, now, &memories);
    SimulationInput input = SimulationFromList(lines, memories, newPerDay, calendar.DayOf(now));
    if (figures.first.reviews >= MinFirstReviews)
        input.firstKnew = figures.first.Share();
    if (honest)
        *honest = figures;
    return input;
}

std::vector<double> SimulateReviews(const SimulationInput &input, double retention, int days)
{
    std::vector<double> perDay(size_t(std::max(days, 0)), 0.0);
    if (perDay.empty())
        return perDay;
    MemoryModel model;
    model.SetDesiredRetention(retention);
    ClearUpperVectorState();
    std::vector<Branch> stack;
    for (const EntryMemory &memory : input.reviewed)
        Follow(model, {1.0, memory.state, memory.lastDay}, input.today, perDay, stack);

    // New entries met on the same day go alike: one tree for all of them.
    int left = input.newEntries;
    const double firstKnew = std::clamp(input.firstKnew, 0.0, 1.0);
    for (int offset = 0; offset < days && left > 0 && input.newPerDay > 0; ++offset) {
        const int allowed = offset == 0 && input.newLeftToday >= 0 ? input.newLeftToday : input.newPerDay;
        const int count = std::min(left, allowed);
        left -= count;
        const qint32 day = input.today + offset;
        perDay[size_t(offset)] += count;
        // Each outcome of the first review goes on as an entry last reviewed that day.
        if (firstKnew > 0)
            Follow(model, {count * firstKnew, model.First(KnewGrade), day}, input.today, perDay, stack);
        if (firstKnew < 1)
            Follow(model, {count * (1 - firstKnew), model.First(ForgotGrade), day}, input.today, perDay, stack);
    }
    return perDay;
}

std::vector<double> ComparedRetentions(double chosen)
{
    std::vector<double> retentions{0.80, 0.85, 0.95};
    const bool listed = std::any_of(retentions.begin(), retentions.end(),
                                    [chosen](double r) { return std::abs(r - chosen) < 1e-9; });
    if (!listed)
        retentions.push_back(chosen);
    std::sort(retentions.begin(), retentions.end());
    return retentions;
}
