#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Brings windows back that would show too little of themselves on any screen: a place
// stored for a monitor that is gone, a smaller or scaled screen.
namespace ScreenFit {

// Where a window whose frame is `frame` belongs: its own place when some screen shows at
// least `usable` of it (the whole window when `usable` is empty; never more than the
// window or the screen), otherwise the nearest place wholly on the nearest screen (the
// top-left corner when the window is larger than that screen).
QPoint Placed(const QRect &frame, const QList<QRect> &screens, const QSize &usable);

// Applies Placed() to the window when it is shown and whenever screens are added,
// removed or change their size; the window keeps its size.
void Keep(QWidget *window, const QSize &usable);

} // namespace ScreenFit
