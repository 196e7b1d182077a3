/*
 * Folds a source's separate reports into a handful of flags and derives one Presence from them.
 * Each report updates its flag, masked by the options in force, and then runs Decide(), which
 * emits Changed only when the result differs. SetOptions() restarts just the watches whose setting
 * changed.
 */
#include "PresenceDecisions.h"

#include <algorithm>

namespace {

std::chrono::milliseconds AwayTime(const PresenceOptions &options)
{
    // Minutes become milliseconds: 5 gives 300000, while -3 is raised to 0, which means no idle
    // watch.
    return std::chrono::minutes(std::max(0, options.awayMinutes));
}

} // namespace

PresenceDecisions::PresenceDecisions(std::unique_ptr<PresenceSource> source, QObject *parent)
    : PresenceMonitor(parent)
    , m_source(source.release())
{
    // The unique_ptr has let go of the source, so this parent link is what deletes it.
    m_source->setParent(this);
    connect(m_source, &PresenceSource::IdleChanged, this, [this](bool idle) {
        m_idle = idle && m_awayTime.count() > 0;
        Decide();
    });
    connect(m_source, &PresenceSource::LockedChanged, this, [this](PresenceSource::LockReporter from, bool locked) {
        locked = locked && m_options.pauseLocked;
        (from == PresenceSource::LockReporter::ScreenSaver ? m_saverLocked : m_sessionLocked) = locked;
        Decide();
    });
    connect(m_source, &PresenceSource::FullScreenChanged, this, [this](bool fullScreen) {
        m_fullScreen = fullScreen && m_options.pauseFullScreen;
        Decide();
    });
    // Set before the watch starts, because a source may report from inside WatchIdle() and the
    // handler above reads m_awayTime.
    m_awayTime = AwayTime(m_options);
    m_source->WatchIdle(m_awayTime);
    m_source->WatchLocked(m_options.pauseLocked);
    m_source->WatchFullScreen(m_options.pauseFullScreen);
}

void PresenceDecisions::SetOptions(const PresenceOptions &options)
{
    SetOptions(options, AwayTime(options));
}

void PresenceDecisions::SetOptions(const PresenceOptions &options, std::chrono::milliseconds awayTime)
{
    awayTime = std::max(awayTime, std::chrono::milliseconds(0));
    const PresenceOptions old = m_options;
    const std::chrono::milliseconds oldAwayTime = m_awayTime;
    m_options = options;
    m_awayTime = awayTime;
    // A watch that stops forgets what it saw; started again, it reports afresh.
    if (awayTime != oldAwayTime) {
        // Cleared before the call, not after, or an immediate report that the user is already idle
        // would be lost.
        m_idle = false;
        m_source->WatchIdle(awayTime);
    }
    if (options.pauseLocked != old.pauseLocked) {
        m_saverLocked = m_sessionLocked = false;
        m_source->WatchLocked(options.pauseLocked);
    }
    if (options.pauseFullScreen != old.pauseFullScreen) {
        m_fullScreen = false;
        m_source->WatchFullScreen(options.pauseFullScreen);
    }
    Decide();
}

void PresenceDecisions::Decide()
{
    Presence now = Presence::Present;
    if (m_saverLocked || m_sessionLocked)
        now = Presence::Locked;
    else if (m_idle)
        now = Presence::Away;
    else if (m_fullScreen)
        now = Presence::FullScreen;
    if (now == m_current)
        return;
    // Stored before the signal, so a slot that calls Current() sees the new value.
    m_current = now;
    emit Changed(now);
}
