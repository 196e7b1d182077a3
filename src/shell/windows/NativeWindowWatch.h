#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

// Tells when another X client destroys a top-level window's native window behind the
// program's back (a window manager that drops it, a plain XDestroyWindow): Qt would
// keep the widget as if shown, with nothing on the screen, for the rest of the run.
// The X errors Qt's own later requests on the dead window raise are taken here, as
// they tell of nothing but that. Off X11 it never fires.
class NativeWindowWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit NativeWindowWatch(QWidget *window);
    ~NativeWindowWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // Queued: the native window is gone; the widget may be made again.
    void Destroyed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    quint32 m_watched = 0;   // the native window while it lives
    quint32 m_dead = 0;      // the last one destroyed behind the program's back
};
