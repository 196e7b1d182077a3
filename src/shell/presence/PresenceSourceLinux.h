#pragma once

#include "PresenceBus.h"
#include "PresenceSource.h"
#include "PresenceX11.h"

// A Linux desktop: input idle time from the X server, or on a Wayland session (where
// the X server behind XWayland sees no input to native windows) from the compositor's
// idle monitor; the full-screen window from the X server; the locked screen from D-Bus.
class PresenceSourceLinux : public PresenceSource
{
    Q_OBJECT
public:
    PresenceSourceLinux();

    void WatchIdle(std::chrono::milliseconds after) override;
    void WatchLocked(bool on) override;
    void WatchFullScreen(bool on) override;

private:
    PresenceX11 m_x;
    PresenceBus m_bus;
    bool m_wayland;
};
