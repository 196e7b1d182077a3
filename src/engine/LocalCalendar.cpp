/*
 * Maps UTC seconds to local day numbers, and a day number back to its first moment. DayOf shifts
 * the moment by the zone's offset and the day-start hour, then divides by a day's length. It
 * caches only the zone's offset, so a new day-start hour takes effect without a reset.
 */
#include "LocalCalendar.h"

#include <QDateTime>

namespace {

constexpr qint64 DaySeconds = 86400;

qint64 FloorDiv(qint64 value, qint64 divisor)
{
    // C++ division rounds towards zero: -1 / 86400 is 0, and the correction makes it day -1.
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

} // namespace

LocalCalendar::LocalCalendar(const QTimeZone &zone, int dayStartHour) : m_zone(zone)
{
    SetDayStartHour(dayStartHour);
}

void LocalCalendar::SetDayStartHour(int hour)
{
    m_dayStartHour = qBound(0, hour, 23);
}

qint64 LocalCalendar::StartOf(qint32 day) const
{
    const QDateTime start(DateOf(day), QTime(m_dayStartHour, 0), m_zone);
    return start.toSecsSinceEpoch();
}

int LocalCalendar::OffsetAt(qint64 utcSeconds) const
{
    return m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC));
}

qint32 LocalCalendar::DayOf(qint64 utcSeconds)
{
    const qint64 utcDay = FloorDiv(utcSeconds, DaySeconds);
    if (utcDay != m_cachedUtcDay) {
        m_cachedUtcDay = utcDay;
        m_cachedOffset = OffsetAt(utcDay * DaySeconds);
        // No zone changes its offset twice within a day: the same offset at both ends
        // holds all day.
        m_cachedSteady = OffsetAt(utcDay * DaySeconds + DaySeconds - 1) == m_cachedOffset;
    }
    const int offset = m_cachedSteady ? m_cachedOffset : OffsetAt(utcSeconds);
    // With a day start of 4 and an offset of 3600, moment 180000 gives 169200, so day 1, though
    // the local clock reads 03:00 on day 2.
    return qint32(FloorDiv(utcSeconds + offset - qint64(m_dayStartHour) * 3600, DaySeconds));
}
