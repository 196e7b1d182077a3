#pragma once

#include "TrayHost.h"

#include <QDBusServiceWatcher>

#include <memory>

class QDBusPendingCallWatcher;
class QSocketNotifier;
struct xcb_connection_t;

// The tray hosts of a Linux desktop, followed by their own announcements (no polling):
// the StatusNotifierWatcher's name on the session bus and its host signals, and the
// owner of the XEmbed tray selection through XFixes selection events on a connection
// of its own to the X server.
class TrayHostLinux : public TrayHost
{
    Q_OBJECT
public:
    TrayHostLinux();
    ~TrayHostLinux() override;

    void NoteIconMade() override;

private slots:
    void OnNotifierHostsChanged();

private:
    void WatchBus();
    void OnWatcherOwner(const QString &owner);
    void AskForNotifierHost();
    void WatchXEmbed();
    void ReadXEvents();
    void Update(bool TrayHostState::*field, bool value);

    QDBusServiceWatcher m_busWatcher;
    QDBusPendingCallWatcher *m_hostQuery = nullptr;
    xcb_connection_t *m_x = nullptr;
    unsigned m_trayAtom = 0;
    int m_xfixesEvent = -1;
    std::unique_ptr<QSocketNotifier> m_xNotifier;
};
