#include "HiddenWindowMemory.h"

#include <QBackingStore>
#include <QMetaObject>
#include <QSize>
#include <QWidget>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

bool OffScreen(const QWidget &window)
{
    return !window.isVisible() || window.isMinimized();
}

void Release(QWidget &window)
{
    if (!OffScreen(window))
        return;
    // Qt keeps a hidden window's image (shared with the X server) at its full size;
    // before it draws the window again it sizes the image to the window. An empty size
    // would be taken as an invalid one: one pixel stays.
    if (QBackingStore *store = window.backingStore())
        store->resize(QSize(1, 1));
#if defined(__GLIBC__)
    // The heap keeps freed memory between blocks still in use: back to the system.
    malloc_trim(0);
#endif
}

} // namespace

void ReleaseHiddenWindowMemory(QWidget *window)
{
    // After the event that hid it: the caller may still draw or load (the card's first
    // tick loads the word list after it hides the settings window).
    // The window is the call's context: a window deleted meanwhile is not called.
    QMetaObject::invokeMethod(window, [window] { Release(*window); }, Qt::QueuedConnection);
}
