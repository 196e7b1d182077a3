#pragma once

#include <QDate>
#include <QTimeZone>
#include <QtGlobal>

#include <limits>

// Calendar days of a time zone (the system's by default) for moments in UTC seconds.
// Reviews are counted in the user's days: one late in the evening and one early the
// next morning are a day apart. A day may start at a later hour than midnight (the
// user's "day starts at"): moments before it count for the day before, so that a
// session past midnight stays on one day. Fast enough for a million sorted moments: the zone's
// offset is looked up once per UTC day, and per moment only on a day with a change.
class LocalCalendar
{
public:
    static constexpr int DefaultDayStartHour = 4;

    explicit LocalCalendar(const QTimeZone &zone = QTimeZone::systemTimeZone(), int dayStartHour = 0);

    // Kept within 0..23.
    void SetDayStartHour(int hour);
    int DayStartHour() const { return m_dayStartHour; }

    // Days since 1970-01-01 of the local date at `utcSeconds`, the day starting at the
    // day-start hour.
    qint32 DayOf(qint64 utcSeconds);
    static QDate DateOf(qint32 day) { return QDate(1970, 1, 1).addDays(day); }
    // The first moment (UTC seconds) of `day`: its day-start hour, local time.
    qint64 StartOf(qint32 day) const;

private:
    int OffsetAt(qint64 utcSeconds) const;

    QTimeZone m_zone;
    int m_dayStartHour = 0;
    qint64 m_cachedUtcDay = std::numeric_limits<qint64>::min();
    int m_cachedOffset = 0;
    bool m_cachedSteady = false;
};
