#pragma once

#include "ScreenSaver.h"

#include <QtGlobal>
#include <optional>

// Suspends the X screen saver (its X extension) and asks the desktop's screen saver service on
// the session bus to stay off. The X server and the service both drop the request when
// the process dies, so a crash never leaves the screen saver off.
class ScreenSaverLinux : public ScreenSaver
{
public:
    void SetActive(bool active) override;

private:
    void SuspendX11(bool suspend);
    void Inhibit();
    void UnInhibit();
    void OnInhibitReply(std::optional<quint32> cookie);

    bool m_wantOff = false;
    bool m_x11Suspended = false;
    bool m_inhibitPending = false;
    std::optional<quint32> m_cookie;
};
