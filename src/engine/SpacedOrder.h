#pragma once

#include "EntryMemory.h"
#include "LocalCalendar.h"
#include "MemoryModel.h"
#include "MemoryPicker.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// What the spaced order asks of the program: the clock, the list, the two settings.
class SpacedHost
{
public:
    virtual ~SpacedHost() = default;
    virtual qint64 NowSeconds() const = 0;        // UTC seconds
    virtual QStringList ListLines() const = 0;    // the counted lines, as the editor holds them
    virtual int NewPerDay() const = 0;
    virtual double DesiredRetention() const = 0;
};

// One review as the progress page counts them.
struct RecentReview
{
    qint64 time;   // UTC seconds
    int grade;
};

// The state of the spaced order on the window thread: the memory model, the picker,
// and the reviews of the last weeks for the progress page. Until the review log has
// been read (SetMemories) it is not Ready and the card goes on in list order.
class SpacedOrder
{
public:
    // How far back the progress page looks; older reviews are not kept here.
    static constexpr int RecentDays = 30;

    explicit SpacedOrder(SpacedHost &host);

    bool Ready() const { return m_ready; }
    // The log's memories, its reviews of the last RecentDays days and its bad lines.
    void SetMemories(QHash<QString, EntryMemory> memories, std::vector<RecentReview> recent, int badLines);
    // The list changed: read again at the next pick, not at every keystroke.
    void ListChanged() { m_linesStale = true; }

    // The line index of the entry to show now; -1 for an empty list.
    int Pick();
    // A review of `entry` at `now`.
    void Record(const QString &entry, int grade, qint64 now);

    const MemoryModel &Model() const { return m_model; }
    const MemoryPicker &Picker() const { return m_picker; }
    const std::vector<RecentReview> &Recent() const { return m_recent; }
    int BadLines() const { return m_badLines; }
    SpacedHost &Host() const { return m_host; }

private:
    void Refresh(qint64 now);

    SpacedHost &m_host;
    MemoryModel m_model;
    LocalCalendar m_calendar;
    MemoryPicker m_picker;
    std::vector<RecentReview> m_recent;
    struct Waiting
    {
        QString entry;
        int grade;
        qint64 time;
    };
    std::vector<Waiting> m_waiting;   // graded before the log was read
    int m_badLines = 0;
    bool m_ready = false;
    bool m_linesStale = true;
};
