/*
 * Holds the X screen saver suspended and the desktop's inhibited between SetActive(false) and
 * SetActive(true). The X half needs a Qt built with xcb and a running X11 connection; the D-Bus
 * half needs a session bus. The inhibition passes through three states: idle, reply pending and
 * cookie held. A release during the pending state sends nothing itself and is completed by
 * OnInhibitReply().
 */
#include "ScreenSaverLinux.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusMessage ScreenSaverCall(const QString &method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    // Only a service that already runs is asked; nothing is started for this.
    message.setAutoStartService(false);
    return message;
}

} // namespace

void ScreenSaverLinux::SetActive(bool active)
{
    m_wantOff = !active;
    SuspendX11(!active);
    if (active)
        UnInhibit();
    else
        Inhibit();
}

void ScreenSaverLinux::SuspendX11(bool suspend)
{
#if QT_CONFIG(xcb)
    // Keeps suspend and release requests strictly paired, as the server counts them.
    if (suspend == m_x11Suspended)
        return;
    // Qt's own connection: the server ends the suspension when it closes, with the process.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Null without a GUI application or on another platform such as Wayland, and the X half is
    // then skipped.
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // This reply belongs to libxcb's cache and must not be freed, unlike the version reply below,
    // which the caller owns.
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present)
        return;
    // Suspending came with version 1.1 of the extension.
    const std::unique_ptr<xcb_screensaver_query_version_reply_t, decltype(&std::free)> version(
        xcb_screensaver_query_version_reply(connection, xcb_screensaver_query_version(connection, 1, 1), nullptr),
        &std::free);
    // Version 1.0 or a failed query stops here; 1.1 and 2.0 go on.
    if (!version || version->server_major_version < 1
        || (version->server_major_version == 1 && version->server_minor_version < 1))
        return;
    xcb_screensaver_suspend(connection, suspend ? 1 : 0);
    // xcb only buffers requests, so without a flush the suspension could wait for some later
    // traffic.
    xcb_flush(connection);
    m_x11Suspended = suspend;
#else
    Q_UNUSED(suspend);
#endif
}

void ScreenSaverLinux::Inhibit()
{
    // Without the application object there would be no parent for the watcher.
    if (m_cookie || m_inhibitPending || !QCoreApplication::instance())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = ScreenSaverCall(QStringLiteral("Inhibit"));
    message << QStringLiteral("Keminta") << QStringLiteral("Showing word cards");
    // Asynchronous, so that a slow or missing service never holds up the program.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), QCoreApplication::instance());
    // Set until the reply comes, so repeated SetActive(false) calls cannot collect several cookies
    // of which only the last would be remembered.
    m_inhibitPending = true;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<quint32> reply = *call;
        OnInhibitReply(reply.isValid() ? std::optional<quint32>(reply.value()) : std::nullopt);
        call->deleteLater();
    });
}

void ScreenSaverLinux::OnInhibitReply(std::optional<quint32> cookie)
{
    // Cleared on failure too, or no further Inhibit would ever be sent.
    m_inhibitPending = false;
    if (!cookie)
        return;
    m_cookie = cookie;
    // The screen saver was switched back on while the request was under way.
    if (!m_wantOff)
        UnInhibit();
}

void ScreenSaverLinux::UnInhibit()
{
    if (!m_cookie)
        return;
    const quint32 cookie = *m_cookie;
    // Forgotten before the bus is checked: a cookie is given back at most once, and with the bus
    // gone it no longer blocks a new Inhibit().
    m_cookie.reset();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = ScreenSaverCall(QStringLiteral("UnInhibit"));
    message << cookie;
    // Sent without waiting for an answer, as nothing here depends on one.
    bus.send(message);
}
