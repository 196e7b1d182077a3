/*
 * Moves a window back into view when the screens show too little of it. A keeper object attached
 * to the window listens for its show event, for the first move of a framed window and for screen
 * changes, and each of these leads to Fit(). Fit() collects the available screen areas, asks
 * Placed() for a position and moves the window only if the answer differs. Placed() works on plain
 * rectangles and touches neither window nor screen.
 */
#include "ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace ScreenFit {

namespace {

bool ShowsEnough(const QRect &frame, const QRect &screen, const QSize &usable)
{
    const QRect shown = frame.intersected(screen);
    if (shown.isEmpty())
        return false;
    const QSize need = usable.isEmpty() ? frame.size() : usable;
    // Capped by the frame and the screen, since more than either can never be shown: a frame 2000
    // wide on a screen 1920 wide needs 1920.
    const int needWidth = std::min({ need.width(), frame.width(), screen.width() });
    const int needHeight = std::min({ need.height(), frame.height(), screen.height() });
    return shown.width() >= needWidth && shown.height() >= needHeight;
}

// How far apart two rectangles are (0 when they overlap), squared.
qint64 Distance2(const QRect &a, const QRect &b)
{
    // At most one of the two differences is positive. QRect::right() is the last column inside, so
    // a frame starting at 2000 beside a screen 0 to 1919 is 81 away.
    const qint64 dx = std::max({ 0, b.left() - a.right(), a.left() - b.right() });
    const qint64 dy = std::max({ 0, b.top() - a.bottom(), a.top() - b.bottom() });
    return dx * dx + dy * dy;
}

int Within(int start, int length, int areaStart, int areaLength)
{
    // Also keeps the bounds of the clamp below in order, which std::clamp requires. Otherwise a
    // start of 1800 with length 400 in an area 0 to 1920 becomes 1520.
    if (length >= areaLength)
        return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

class Keeper : public QObject
{
public:
    Keeper(QWidget *window, const QSize &usable) : QObject(window), m_window(window), m_usable(usable)
    {
        window->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
            Watch(screen);
            Later();
        });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &Keeper::Later);
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (QScreen *screen : screens)
            Watch(screen);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show) {
                Fit();
                // A framed window's frame is known only once the window manager has
                // framed it; a frameless one is done (its later moves are the user's).
                m_framePending = m_usable.isEmpty();
            } else if (event->type() == QEvent::Move && m_framePending && m_window->isVisible()) {
                // Cleared first, so that only one move after a show leads to a fit; later ones,
                // the keeper's own among them, are left alone.
                m_framePending = false;
                Later();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Watch(QScreen *screen)
    {
        connect(screen, &QScreen::geometryChanged, this, &Keeper::Later);
        connect(screen, &QScreen::availableGeometryChanged, this, &Keeper::Later);
    }

    // After every change of one reconfiguration has arrived.
    void Later()
    {
        if (!m_queued) {
            m_queued = true;
            QTimer::singleShot(0, this, [this] {
                // Reset before fitting, so that a screen change arriving during or after Fit() can
                // queue another run.
                m_queued = false;
                Fit();
            });
        }
    }

    void Fit()
    {
        if (!m_window)
            return;
        QList<QRect> areas;
        const QList<QScreen *> screens =
            m_window->screen() ? m_window->screen()->virtualSiblings() : QGuiApplication::screens();
        for (const QScreen *screen : screens)
            areas.append(screen->availableGeometry());
        const QRect frame = Frame();
        const QPoint place = Placed(frame, areas, m_usable);
        // Shifted by a difference rather than set outright, so it holds whether Frame() gave the
        // framed or the bare rectangle: from 2000 to 1520 moves pos() by -480.
        if (place != frame.topLeft())
            m_window->move(m_window->pos() + (place - frame.topLeft()));
    }

    // A frameless window is its own frame. While a window manager frames a window its
    // margins can be unknown for a moment; the window alone is the better guess then.
    QRect Frame() const
    {
        const QRect window = m_window->geometry();
        if (m_window->windowFlags().testFlag(Qt::FramelessWindowHint))
            return window;
        const QRect frame = m_window->frameGeometry();
        return frame.contains(window) ? frame : window;
    }

    QPointer<QWidget> m_window;
    // Empty also marks a window as framed for eventFilter(), which then fits it a second time.
    QSize m_usable;
    bool m_queued = false;
    bool m_framePending = false;
};

} // namespace

QPoint Placed(const QRect &frame, const QList<QRect> &screens, const QSize &usable)
{
    const QRect *nearest = nullptr;
    qint64 nearestDistance = std::numeric_limits<qint64>::max();
    qint64 largestShown = -1;
    for (const QRect &screen : screens) {
        if (screen.isEmpty())
            continue;
        if (ShowsEnough(frame, screen, usable))
            return frame.topLeft();
        const QRect shown = frame.intersected(screen);
        const qint64 shownArea = shown.isEmpty() ? 0 : qint64(shown.width()) * shown.height();
        const qint64 distance = Distance2(frame, screen);
        // The largest visible part wins and distance only breaks ties, as when no screen shows
        // anything. With screens at 0 and 1920, both 1920 wide, a frame at 1800 of width 400 shows
        // 120 and 280 columns: the second is chosen and x becomes 1920.
        if (shownArea > largestShown || (shownArea == largestShown && distance < nearestDistance)) {
            nearest = &screen;
            largestShown = shownArea;
            nearestDistance = distance;
        }
    }
    // No screen with an area, as can happen while monitors change: the window stays where it is.
    if (!nearest)
        return frame.topLeft();
    return QPoint(Within(frame.x(), frame.width(), nearest->x(), nearest->width()),
                  Within(frame.y(), frame.height(), nearest->y(), nearest->height()));
}

void Keep(QWidget *window, const QSize &usable)
{
    if (window)
        new Keeper(window, usable);   // owned by the window
}

} // namespace ScreenFit
