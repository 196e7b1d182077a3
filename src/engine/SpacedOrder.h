#pragma once

#include "EntryMemory.h"
#include "LocalCalendar.h"
#include "MemoryModel.h"
#include "MemoryPicker.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// What the spaced order asks of the program: the clock, the list, the settings.
class SpacedHost
{
public:
    virtual ~SpacedHost() = default;
    virtual qint64 NowSeconds() const = 0;        // UTC seconds
    virtual QStringList ListLines() const = 0;    // the counted lines, as the editor holds them
    virtual int NewPerDay() const = 0;
    virtual double DesiredRetention() const = 0;
    virtual int ReviewsPerDay() const { return MemoryPicker::DefaultReviewsPerDay; }   // 0: no limit
    virtual int DayStartHour() const { return LocalCalendar::DefaultDayStartHour; }
    virtual StepPlan Steps() const { return StepPlan::Defaults(); }
    // The first pick is about to be made before the log was read: the host may wait a
    // little for it (and hand it over, SetMemories) rather than start in list order.
    virtual void AwaitMemories() {}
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
    // Before the first pick: lets the host wait for the log once.
    void AwaitMemories();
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
    MemoryPicker &Picker() { return m_picker; }
    // The days the order counts in (the day-start hour applied): what "today" is for the
    // progress page too.
    LocalCalendar &Calendar() { return m_calendar; }
    LocalCalendar DayCalendar() const { return m_calendar; }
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
    bool m_awaited = false;
};
