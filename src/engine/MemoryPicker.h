#pragma once

#include "EntryMemory.h"
#include "LearningSteps.h"
#include "LocalCalendar.h"
#include "MemoryModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <limits>
#include <set>
#include <vector>

// The spaced order: which entry of the list the card shows next.
//
//  1. Entries in a learning or relearning step whose step has passed, the earliest
//     first.
//  2. Entries due today or before (EntryMemory::DueDay, the calendar's days), the
//     lowest retrievability first, at most "reviews a day" of them a day. When they
//     outnumber the new entries the day still allows (3), the new ones are spread
//     evenly among them rather than held back until the backlog is gone.
//  3. Entries never reviewed, in list order from where the walk through them stopped
//     (kept across restarts by the caller: WalkLine), while fewer than "new a day"
//     entries were reviewed for the first time today. Shown and not graded, an entry
//     stays new: a user who never grades meets the whole list in turn.
//  4. Entries whose step passes within LearnAhead seconds, the earliest first.
//  5. Else the reviewed entries in rounds: each round shows every one of them once, the
//     lowest retrievability first, among equals the one seen longest ago.
//  6. Nothing reviewed and no new entry allowed: the walk of 3 all the same.
//
// One shown from 1, 2 or 4 and not graded waits in 5, so that an entry the user lets
// pass does not hold the card; and no entry is shown twice in a row while the list
// holds another. Lines with the same text are one entry (the first of them is shown);
// an entry is known by its text, so an edited line is a new entry. Every rule is kept
// in a heap, a set or a cursor: a pick costs a few heap steps, not a pass over the list.
class MemoryPicker
{
public:
    static constexpr int DefaultNewPerDay = 20;
    static constexpr int DefaultReviewsPerDay = 200;
    static constexpr qint64 LearnAhead = 20 * 60;

    // Both must outlive the picker; after changing the model's desired retention or the
    // calendar's day start call Rebuild().
    MemoryPicker(const MemoryModel &model, LocalCalendar &calendar);

    // The memories read from the review log, by entry text.
    void SetMemories(QHash<QString, EntryMemory> memories, qint64 now);
    // The list's lines, as the editor holds them.
    void SetLines(const QStringList &lines, qint64 now);
    void SetNewPerDay(int count) { m_newPerDay = count; }
    // 0: no limit.
    void SetReviewsPerDay(int count) { m_reviewsPerDay = count; }
    // For the reviews recorded from now on.
    void SetSteps(const StepPlan &plan) { m_plan = plan; }
    void Rebuild(qint64 now);

    // The line the walk through never-reviewed entries goes on from.
    int WalkLine() const;
    void SetWalkLine(int line);

    // The line index of the entry to show at `now` (UTC seconds), which counts as shown
    // from then on; -1 for an empty list.
    int Next(qint64 now);
    // A review of `entry` at `now`: its memory moves on.
    void Record(const QString &entry, int grade, qint64 now);

    const QHash<QString, EntryMemory> &Memories() const { return m_memories; }
    // Entries of the list reviewed for the first time on the calendar day of `now`.
    int NewOn(qint64 now);

private:
    static constexpr qint32 NoDay = std::numeric_limits<qint32>::max();

    struct Slot
    {
        QString text;
        int line = 0;
        EntryMemory memory;
        qint64 lastShown = -1;         // UTC seconds; -1 never in this run
        quint32 version = 0;           // moves on with every review, outdating heap items
        quint32 shownRound = 0;
    };
    struct Timed
    {
        qint64 moment;   // a step's end (UTC seconds) or a due day
        int slot;
        quint32 version;
    };
    struct Ranked
    {
        double retrievability;
        qint64 seen;
        int slot;
        quint32 version;
    };

    void UpdateDay(qint64 now);
    void MoveDue();
    void RankDue(qint64 now);
    int PopStep(qint64 until, int exclude);
    int PopDue(int exclude);
    int NextNew(int exclude) const;
    int DueOrNew(int exclude);
    int NextInRound(qint64 now, int exclude);
    void StartRound(qint64 now);
    Ranked RankOf(int index, qint64 now) const;
    void Show(int index, qint64 now);
    void Schedule(int index);
    int SlotAtLine(int line) const;

    const MemoryModel &m_model;
    LocalCalendar &m_calendar;
    QHash<QString, EntryMemory> m_memories;
    QStringList m_lines;
    std::vector<Slot> m_slots;
    QHash<QString, int> m_slotOf;
    int m_newPerDay = DefaultNewPerDay;
    int m_reviewsPerDay = DefaultReviewsPerDay;
    StepPlan m_plan = StepPlan::Defaults();

    std::vector<Timed> m_steps;       // entries in steps by the step's end, earliest on top
    std::vector<Timed> m_pending;     // graduated entries by due day, earliest on top
    std::vector<Ranked> m_due;        // due entries by retrievability, lowest on top
    qint64 m_dueRankedAt = 0;
    qint64 m_now = 0;                 // the moment of the pick being made
    int m_duePopsSinceRank = 0;
    std::set<int> m_newSlots;         // never reviewed, in list order
    int m_walk = 0;                   // the slot the walk through m_newSlots goes on from
    int m_walkLine = 0;               // the same as a line, for a rebuild
    std::vector<Ranked> m_round;      // this round's entries still to show
    quint32 m_roundNumber = 0;
    int m_lastSlot = -1;              // the entry on the card
    qint32 m_today = NoDay;
    int m_newToday = 0;               // entries first reviewed today
    int m_reviewsToday = 0;           // graduated entries reviewed today
    qint32 m_shownDay = NoDay;
    int m_dueShownToday = 0;          // shown as due today in this run
    int m_dueSinceNew = 0;
};
