#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <chrono>
#include <cstdint>

struct xcb_connection_t;

// The X server's side of presence, read among Qt's own events from the X server, which
// come only when the server sends something: input idle time through alarms on the SYNC
// extension's IDLETIME counter, and whether the active window is full screen through
// property changes of the root window and of the active window.
class PresenceX11 : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    PresenceX11();
    ~PresenceX11() override;

    void WatchIdle(std::chrono::milliseconds after);   // zero: no alarms
    void WatchFullScreen(bool on);

signals:
    void IdleChanged(bool idle);
    void FullScreenChanged(bool fullScreen);

private:
    bool Connect();
    bool FindIdleCounter();
    void SetAlarm(uint32_t &alarm, int testType, int64_t value);
    void SelectProperties(uint32_t window, bool on);
    void SelectRootProperties();
    void FollowActiveWindow();
    void ReportFullScreen();
    bool IsOwnWindow(uint32_t window) const;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    xcb_connection_t *m_x = nullptr;   // Qt's
    bool m_unusable = false;
    uint32_t m_root = 0;

    uint32_t m_idleCounter = 0;
    int m_syncEvent = -1;
    int64_t m_idleAfter = 0;       // milliseconds; zero while not watched
    uint32_t m_idleAlarm = 0;      // idle time reaches m_idleAfter
    uint32_t m_inputAlarm = 0;     // idle time falls back below it: input

    bool m_watchFullScreen = false;
    uint32_t m_activeWindowAtom = 0;
    uint32_t m_stateAtom = 0;
    uint32_t m_fullScreenAtom = 0;
    uint32_t m_activeWindow = 0;
};
