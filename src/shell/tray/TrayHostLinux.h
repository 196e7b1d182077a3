#pragma once

#include "TrayHost.h"

#include <QAbstractNativeEventFilter>
#include <QDBusServiceWatcher>

class QDBusPendingCallWatcher;

// The tray hosts of a Linux desktop, followed by their own announcements (no polling):
// the StatusNotifierWatcher's name on the session bus and its host signals, and the
// owner of the XEmbed tray selection through XFixes selection events, read among Qt's
// own events from the X server.
class TrayHostLinux : public TrayHost, private QAbstractNativeEventFilter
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
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void Update(bool TrayHostState::*field, bool value);

    QDBusServiceWatcher m_busWatcher;
    QDBusPendingCallWatcher *m_hostQuery = nullptr;
    unsigned m_trayAtom = 0;
    int m_xfixesEvent = -1;
};
