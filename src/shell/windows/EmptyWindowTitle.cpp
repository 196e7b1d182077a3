#include "EmptyWindowTitle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>
#include <QtGlobal>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace {

#if QT_CONFIG(xcb)
xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void ClearNameProperties(QWidget *window)
{
    auto *app = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = app ? app->connection() : nullptr;
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    // Present and empty, rather than absent: a window manager then shows no title
    // instead of a fallback such as "Unnamed Window".
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, Atom(connection, "_NET_WM_NAME"), utf8, 8, 0,
                        nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
}
#endif

class TitleKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
#if QT_CONFIG(xcb)
        // The show event comes after Qt created the native window and wrote its title,
        // and before the window is mapped, which is when the window manager reads it.
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && window->windowTitle().isEmpty()
            && QGuiApplication::platformName() == QLatin1String("xcb"))
            ClearNameProperties(window);
#else
        Q_UNUSED(watched);
        Q_UNUSED(event);
#endif
        return false;
    }
};

} // namespace

void KeepWindowTitleEmpty(QWidget *window)
{
    window->installEventFilter(new TitleKeeper(window));
}
