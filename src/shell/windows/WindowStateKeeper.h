#pragma once

#include "ApplicationOwned.h"

#include <QAbstractNativeEventFilter>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Keeps the EWMH states and desktop a window asked for through window managers that
// start after the window was shown, or are replaced, or crash and come back. A window
// manager announces itself (the WM_S<n> selection's MANAGER message, a new
// _NET_SUPPORTING_WM_CHECK on the root) and frames the windows it takes over (a
// reparent): each of these re-sends the wishes, so nothing wakes the program otherwise.
class WindowStateKeeper : public QObject, public QAbstractNativeEventFilter
{
public:
    static WindowStateKeeper &Instance();

    // Adds states (names such as "_NET_WM_STATE_ABOVE") to what the window wants,
    // and applies them now.
    void Want(QWidget *window, const QByteArrayList &states);
    // Drops states from what the window wants, and takes them off now.
    void Unwant(QWidget *window, const QByteArrayList &states);
    // The window wants to be on every desktop (_NET_WM_DESKTOP 0xFFFFFFFF).
    void WantAllDesktops(QWidget *window);
    // States the window never wants, whatever the window manager sets on its own (the
    // urgency KWin gives a window it maps without activating): asked away each time.
    void Refuse(QWidget *window, const QByteArrayList &states);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Wish
    {
        QPointer<QWidget> window;
        QByteArrayList states;
        QByteArrayList refused;
        bool allDesktops = false;
        // Requests made since the last map to undo what the window manager set; a
        // manager that insists must not get an endless exchange.
        int corrections = 0;
    };

    friend WindowStateKeeper &ApplicationOwned<WindowStateKeeper>();
    explicit WindowStateKeeper(QObject *application);
    Wish &WishFor(QWidget *window);
    void Apply(const Wish &wish);
    void Change(QWidget *window, const QByteArrayList &states, bool add, bool allDesktops);
    void ApplyAll();
    // After the window manager changed the window's states or desktop: asks again for
    // what differs from the wish.
    void Correct(Wish &wish);
    Wish *WishForWindow(quint32 window);
    void WatchRoot();

    QList<Wish> m_wishes;
    bool m_watching = false;
};
