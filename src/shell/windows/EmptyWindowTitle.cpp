#include "EmptyWindowTitle.h"

#include "X11.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

void ClearNameProperties(xcb_connection_t *connection, QWidget *window)
{
    const auto id = xcb_window_t(window->winId());
    // Present and empty, rather than absent: a window manager then shows no title
    // instead of a fallback such as "Unnamed Window".
    X11::SetProperty(connection, id, X11::Atom(connection, "_NET_WM_NAME"), X11::Atom(connection, "UTF8_STRING"),
                     QByteArray());
    X11::SetProperty(connection, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, QByteArray());
    xcb_flush(connection);
}

class TitleKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The show event comes after Qt created the native window and wrote its title,
        // and before the window is mapped, which is when the window manager reads it.
        auto *window = static_cast<QWidget *>(watched);
        xcb_connection_t *connection = event->type() == QEvent::Show ? X11::Connection() : nullptr;
        if (connection && window->windowTitle().isEmpty())
            ClearNameProperties(connection, window);
        return false;
    }
};

} // namespace

void KeepWindowTitleEmpty(QWidget *window)
{
    window->installEventFilter(new TitleKeeper(window));
}
