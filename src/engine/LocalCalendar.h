#pragma once

#include <QDate>
#include <QTimeZone>
#include <QtGlobal>

#include <limits>

// Calendar days of a time zone (the system's by default) for moments in UTC seconds.
// Reviews are counted in the user's days: one late in the evening and one early the
// next morning are a day apart. Fast enough for a million sorted moments: the zone's
// offset is looked up once per UTC day, and per moment only on a day with a change.
class LocalCalendar
{
public:
    explicit LocalCalendar(const QTimeZone &zone = QTimeZone::systemTimeZone());

    // Days since 1970-01-01 of the local date at `utcSeconds`.
    qint32 DayOf(qint64 utcSeconds);
    static QDate DateOf(qint32 day) { return QDate(1970, 1, 1).addDays(day); }

private:
    int OffsetAt(qint64 utcSeconds) const;

    QTimeZone m_zone;
    qint64 m_cachedUtcDay = std::numeric_limits<qint64>::min();
    int m_cachedOffset = 0;
    bool m_cachedSteady = false;
};
