#include "NativeWindowWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

NativeWindowWatch::NativeWindowWatch(QWidget *window)
    : QObject(window), m_window(window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (window->testAttribute(Qt::WA_WState_Created))
        m_watched = quint32(window->internalWinId());
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

NativeWindowWatch::~NativeWindowWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool NativeWindowWatch::eventFilter(QObject *watched, QEvent *event)
{
    // A new native window (the first, or one made again), or none.
    if (watched == m_window && event->type() == QEvent::WinIdChange)
        m_watched = quint32(m_window->internalWinId());
    return QObject::eventFilter(watched, event);
}

bool NativeWindowWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7F;
    if (type == 0) {
        // Qt's own requests on the window that is gone, until it lets go of it.
        const auto *error = reinterpret_cast<const xcb_generic_error_t *>(event);
        return m_dead != 0 && error->resource_id == m_dead
               && (error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE);
    }
    if (type != XCB_DESTROY_NOTIFY || m_watched == 0)
        return false;
    const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
    // The program's own destroys come after Qt has let go of the window (no id left).
    if (destroyed->window != m_watched || quint32(m_window->internalWinId()) != m_watched)
        return false;
    m_dead = m_watched;
    m_watched = 0;
    QMetaObject::invokeMethod(this, &NativeWindowWatch::Destroyed, Qt::QueuedConnection);
    return false;
}
