/*
 * Keeps the screen saver off while asked to, by two independent routes: the X server's own saver
 * through the XScreenSaver extension, and the desktop's saver through the session bus. The bus
 * answers a request with a cookie, which must be sent back to lift it. Since that answer comes
 * later, m_wantOff holds the latest wish and OnInhibitReply compares the cookie with it.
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

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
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
    // Stored before any request, as a reply that arrives later is judged by it.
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
    // The X server counts suspensions per client, so each one must be matched by exactly one
    // release; repeated calls with the same value stop here.
    if (suspend == m_x11Suspended)
        return;
    // Null when Qt does not run on X11, for example on Wayland; only the bus route is then left.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Suspending came with version 1.1 of the extension.
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)
        || !XScreenSaverQueryVersion(display, &major, &minor) || (major < 1 || (major == 1 && minor < 1)))
        return;
    XScreenSaverSuspend(display, suspend ? True : False);
    // Xlib buffers requests; without the flush this one could sit unsent until something else uses
    // the display.
    XFlush(display);
    // Set only once the request was made, so after an early return above the next call tries
    // again.
    m_x11Suspended = suspend;
#else
    Q_UNUSED(suspend);
#endif
}

void ScreenSaverLinux::Inhibit()
{
    // One request or cookie at a time: a second cookie would overwrite the first, which could then
    // no longer be given back.
    if (m_cookie || m_inhibitPending || !QCoreApplication::instance())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = ScreenSaverCall(QStringLiteral("Inhibit"));
    message << QStringLiteral("Keminta") << QStringLiteral("Showing word cards");
    // Asynchronous, so that a slow or missing service never holds up the program.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), QCoreApplication::instance());
    m_inhibitPending = true;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<quint32> reply = *call;
        // An error reply becomes an empty cookie, which clears the pending mark and lets a later
        // call ask again.
        OnInhibitReply(reply.isValid() ? std::optional<quint32>(reply.value()) : std::nullopt);
        call->deleteLater();
    });
}

void ScreenSaverLinux::OnInhibitReply(std::optional<quint32> cookie)
{
    m_inhibitPending = false;
    if (!cookie)
        return;
    // If the saver is turned off and on again before the reply, UnInhibit finds no cookie and does
    // nothing; a cookie of 7 arriving afterwards is stored here and given back at once.
    m_cookie = cookie;
    // The screen saver was switched back on while the request was under way.
    if (!m_wantOff)
        UnInhibit();
}

void ScreenSaverLinux::UnInhibit()
{
    if (!m_cookie)
        return;
    // Copied out first, as the member is cleared even when the bus is gone and nothing can be
    // sent.
    const quint32 cookie = *m_cookie;
    m_cookie.reset();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = ScreenSaverCall(QStringLiteral("UnInhibit"));
    message << cookie;
    bus.send(message);
}
