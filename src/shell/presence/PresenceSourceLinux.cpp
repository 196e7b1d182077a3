/*
 * Passes each watch on to the X server or D-Bus object and relays their signals as its own. The
 * session type is read once, at construction, so an idle watch is stopped on the same object that
 * started it.
 */
#include "PresenceSourceLinux.h"

#include "X11.h"

PresenceSourceLinux::PresenceSourceLinux()
    : m_wayland(X11::WaylandSession())
{
    connect(&m_x, &PresenceX11::IdleChanged, this, &PresenceSource::IdleChanged);
    connect(&m_x, &PresenceX11::FullScreenChanged, this, &PresenceSource::FullScreenChanged);
    connect(&m_bus, &PresenceBus::IdleChanged, this, &PresenceSource::IdleChanged);
    connect(&m_bus, &PresenceBus::LockedChanged, this, &PresenceSource::LockedChanged);
}

void PresenceSourceLinux::WatchIdle(std::chrono::milliseconds after)
{
    if (m_wayland)
        m_bus.WatchIdle(after);
    else
        m_x.WatchIdle(after);
}

void PresenceSourceLinux::WatchLocked(bool on)
{
    m_bus.WatchLocked(on);
}

void PresenceSourceLinux::WatchFullScreen(bool on)
{
    m_x.WatchFullScreen(on);
}
