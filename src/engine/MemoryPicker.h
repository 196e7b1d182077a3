#pragma once

#include "EntryMemory.h"
#include "LocalCalendar.h"
#include "MemoryModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

// The spaced order: which entry of the list the card shows next.
//
//  1. Entries reviewed before whose retrievability has fallen below the desired
//     retention, the lowest first. One shown since it fell due and not graded since
//     waits in 3, so that an entry the user lets pass does not hold the card.
//  2. Entries never reviewed nor shown, in list order, while fewer than "new a day"
//     entries have been shown or reviewed for the first time today.
//  3. Else the entries already shown or reviewed, in rounds: each round shows every
//     one of them once, the lowest retrievability first (one never graded counts as
//     0), among equals the one seen longest ago.
//
// Lines with the same text are one entry (the first of them is shown); an entry is
// known by its text, so an edited line is a new entry. Every rule is kept in a heap
// or a cursor: a pick costs a few heap steps, not a pass over the list.
class MemoryPicker
{
public:
    static constexpr int DefaultNewPerDay = 20;

    // Both must outlive the picker; after changing the model's desired retention call
    // Rebuild().
    MemoryPicker(const MemoryModel &model, LocalCalendar &calendar);

    // The memories read from the review log, by entry text.
    void SetMemories(QHash<QString, EntryMemory> memories, qint64 now);
    // The list's lines, as the editor holds them.
    void SetLines(const QStringList &lines, qint64 now);
    void SetNewPerDay(int count) { m_newPerDay = count; }
    void Rebuild(qint64 now);

    // The line index of the entry to show at `now` (UTC seconds), which counts as shown
    // from then on; -1 for an empty list.
    int Next(qint64 now);
    // A review of `entry` at `now`: its memory moves on.
    void Record(const QString &entry, int grade, qint64 now);

    const QHash<QString, EntryMemory> &Memories() const { return m_memories; }
    // Entries shown or reviewed for the first time on the local day of `now`.
    int NewOn(qint64 now);

private:
    static constexpr qint32 NoDay = std::numeric_limits<qint32>::max();

    struct Slot
    {
        QString text;
        int line = 0;
        EntryMemory memory;
        qint64 dueMoment = 0;
        qint64 lastShown = -1;         // UTC seconds; -1 never in this run
        qint32 firstShownDay = NoDay;
        quint32 version = 0;           // moves on with every review, outdating heap items
        quint32 shownRound = 0;
    };
    struct Timed
    {
        qint64 moment;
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

    bool IsNew(const Slot &slot) const { return slot.memory.reviews == 0 && slot.lastShown < 0; }
    qint32 IntroducedDay(const Slot &slot) const;
    void UpdateDay(qint64 now);
    void MoveDue(qint64 now);
    void RankDue(qint64 now);
    int PopDue();
    int NextNew();
    int NextInRound(qint64 now);
    void StartRound(qint64 now);
    Ranked RankOf(int index, qint64 now) const;
    void Show(int index, qint64 now);
    void Schedule(int index);

    const MemoryModel &m_model;
    LocalCalendar &m_calendar;
    QHash<QString, EntryMemory> m_memories;
    QStringList m_lines;
    std::vector<Slot> m_slots;
    QHash<QString, int> m_slotOf;
    int m_newPerDay = DefaultNewPerDay;

    std::vector<Timed> m_pending;     // reviewed entries by due moment, earliest on top
    std::vector<Ranked> m_due;        // due entries by retrievability, lowest on top
    qint64 m_dueRankedAt = 0;
    size_t m_newCursor = 0;
    std::vector<Ranked> m_round;      // this round's entries still to show
    quint32 m_roundNumber = 0;
    qint32 m_today = NoDay;
    int m_newToday = 0;
};
