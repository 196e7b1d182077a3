/*
 * Switches two independent mechanisms together: a suspension on the X connection, done at once,
 * and an inhibition over D-Bus, whose cookie arrives later. SetActive() records the wish in
 * m_wantOff, and OnInhibitReply() compares it with the cookie that comes in. If either mechanism
 * is unavailable, the other still works.
 */
#include "ScreenSaver.h"

#include "BusObject.h"
#include "X11.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <xcb/screensaver.h>

ScreenSaver &ScreenSaver::Instance()
{
    static ScreenSaver instance;
    return instance;
}

void ScreenSaver::SetActive(bool active)
{
    // Recorded first, since a reply still under way is judged by the latest wish.
    m_wantOff = !active;
    SuspendX11(!active);
    if (active)
        UnInhibit();
    else
        Inhibit();
}

void ScreenSaver::SuspendX11(bool suspend)
{
    // The server counts suspensions per client, so repeated calls must not send a second one that
    // a single release would not undo.
    if (suspend == m_x11Suspended)
        return;
    // Qt's own connection: the server ends the suspension when it closes, with the process.
    xcb_connection_t *connection = X11::Connection();
    if (!connection)
        return;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present)
        return;
    // Suspending came with version 1.1 of the extension.
    const auto version = X11::Own(
        xcb_screensaver_query_version_reply(connection, xcb_screensaver_query_version(connection, 1, 1), nullptr));
    if (!version || version->server_major_version < 1
        || (version->server_major_version == 1 && version->server_minor_version < 1))
        return;
    xcb_screensaver_suspend(connection, suspend ? 1 : 0);
    xcb_flush(connection);
    // Reached only once the request is sent; after an early return the next call tries again.
    m_x11Suspended = suspend;
}

void ScreenSaver::Inhibit()
{
    // One cookie at most is held or awaited. Off, on and off again during one pending call still
    // sends a single Inhibit, and its cookie is kept.
    if (m_cookie || m_inhibitPending || !QCoreApplication::instance())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = DesktopScreenSaver.Call(QStringLiteral("Inhibit"));
    message << QStringLiteral("Keminta") << QStringLiteral("Showing word cards");
    // Asynchronous, so that a slow or missing service never holds up the program.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), QCoreApplication::instance());
    m_inhibitPending = true;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<quint32> reply = *call;
        // An error reply becomes nullopt, which ends the pending state without a cookie, so a
        // later SetActive(false) can ask again.
        OnInhibitReply(reply.isValid() ? std::optional<quint32>(reply.value()) : std::nullopt);
        call->deleteLater();
    });
}

void ScreenSaver::OnInhibitReply(std::optional<quint32> cookie)
{
    m_inhibitPending = false;
    if (!cookie)
        return;
    m_cookie = cookie;
    // The screen saver was switched back on while the request was under way.
    if (!m_wantOff)
        UnInhibit();
}

void ScreenSaver::UnInhibit()
{
    if (!m_cookie)
        return;
    const quint32 cookie = *m_cookie;
    m_cookie.reset();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = DesktopScreenSaver.Call(QStringLiteral("UnInhibit"));
    message << cookie;
    bus.send(message);
}
