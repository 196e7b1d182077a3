#pragma once

#include <QtGlobal>
#include <optional>

// Keeps the screen saver off while held: suspends the X screen saver (its X extension)
// and asks the desktop's screen saver service on the session bus to stay off. The X
// server and the service both drop the request when the process dies, so a crash never
// leaves the screen saver off.
class ScreenSaver
{
public:
    static ScreenSaver &Instance();

    // false: suspend the X screen saver and inhibit the desktop's; true: release both.
    // Failures are not errors.
    void SetActive(bool active);

private:
    ScreenSaver() = default;
    void SuspendX11(bool suspend);
    void Inhibit();
    void UnInhibit();
    void OnInhibitReply(std::optional<quint32> cookie);

    bool m_wantOff = false;
    bool m_x11Suspended = false;
    bool m_inhibitPending = false;
    std::optional<quint32> m_cookie;
};
