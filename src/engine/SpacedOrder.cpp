/*
 * Joins the host's settings and list, the memory model and the picker into one order of cards.
 * Every pick first pulls the settings from the host, then asks the picker. Grades go straight to
 * the picker once the log's memories have arrived; until then they queue in m_waiting, and
 * SetMemories replays them on top of those memories.
 */
#include "SpacedOrder.h"

#include <cmath>

SpacedOrder::SpacedOrder(SpacedHost &host) : m_host(host), m_picker(m_model, m_calendar)
{
}

void SpacedOrder::AwaitMemories()
{
    if (m_ready || m_awaited)
        return;
    m_awaited = true;
    m_host.AwaitMemories();
}

void SpacedOrder::SetMemories(QHash<QString, EntryMemory> memories, std::vector<RecentReview> recent, int badLines)
{
    // Reviews given on the card while the log was being read come after the log's.
    recent.insert(recent.end(), m_recent.begin(), m_recent.end());
    m_recent = std::move(recent);
    m_badLines = badLines;
    const qint64 now = m_host.NowSeconds();
    m_ready = true;
    m_linesStale = true;
    Refresh(now);
    m_picker.SetMemories(std::move(memories), now);
    // Replayed only now, with their own times, because the picker has just been given the log's
    // memories that these grades build on.
    for (const Waiting &review : m_waiting)
        m_picker.Record(review.entry, review.grade, review.time);
    m_waiting.clear();
}

void SpacedOrder::Refresh(qint64 now)
{
    m_picker.SetNewPerDay(m_host.NewPerDay());
    m_picker.SetReviewsPerDay(m_host.ReviewsPerDay());
    m_picker.SetSteps(m_host.Steps());
    const double retention = m_host.DesiredRetention();
    const int dayStart = m_host.DayStartHour();
    // Due days depend on both values, so a change rebuilds the picker, unless SetLines is about to
    // run below anyway.
    if (std::abs(retention - m_model.DesiredRetention()) > 1e-9 || dayStart != m_calendar.DayStartHour()) {
        m_model.SetDesiredRetention(retention);
        m_calendar.SetDayStartHour(dayStart);
        if (!m_linesStale)
            m_picker.Rebuild(now);
    }
    if (m_linesStale) {
        m_linesStale = false;
        m_picker.SetLines(m_host.ListLines(), now);
    }
}

int SpacedOrder::Pick()
{
    const qint64 now = m_host.NowSeconds();
    Refresh(now);
    return m_picker.Next(now);
}

void SpacedOrder::Record(const QString &entry, int grade, qint64 now)
{
    if (m_ready)
        m_picker.Record(entry, grade, now);
    else
        m_waiting.push_back({entry, grade, now});
    m_recent.push_back({now, grade});
}
