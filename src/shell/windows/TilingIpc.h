#pragma once

#include "ApplicationOwned.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

// sway and i3 ignore where an X11 window asks to be and stack floating windows by focus
// alone. Where one of them runs (SWAYSOCK or I3SOCK set), a floating window is placed
// and raised through its IPC socket instead: to its wanted place when shown and when
// dragged, and on top again whenever another window appears or gets the focus.
class TilingIpc : public QObject
{
public:
    static TilingIpc &Instance();

    // True when a sway or i3 IPC socket is named in the environment.
    static bool Available();

    // The window is to float at `at` (screen coordinates) and above every other window.
    void Place(QWidget *window, const QPoint &at);
    // Only moves it (a drag): cheaper than Place, and the window is on top already.
    void Move(QWidget *window, const QPoint &at);

    // The IPC message of the protocol: the magic, the payload's length and the type
    // (native byte order), then the payload.
    static QByteArray Message(quint32 type, const QByteArray &payload);
    // The command that floats the window with this X id at `at` and, re-adding it to
    // the floating windows, puts it on top of them.
    static QByteArray RaiseCommand(quint32 windowId, const QPoint &at);

private:
    friend TilingIpc &ApplicationOwned<TilingIpc>();
    explicit TilingIpc(QObject *application);
    bool RunCommand(const QByteArray &command);
    void Subscribe();
    void ReadEvents();
    void WindowEvent(const QByteArray &payload);
    quint32 WindowId() const;

    QByteArray m_path;
    QPointer<QWidget> m_window;
    QPoint m_at;
    bool m_pending = false;   // placed before the manager knew the window
    int m_events = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_buffer;
};
