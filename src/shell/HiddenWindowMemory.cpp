#include "HiddenWindowMemory.h"

#include <QBackingStore>
#include <QFont>
#include <QLabel>
#include <QMetaObject>
#include <QSize>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

bool OffScreen(const QWidget &window)
{
    return !window.isVisible() || window.isMinimized();
}

// A label that takes the focus keeps a text document; each laid-out line of it holds
// the faces it was shaped with for as long as the label lives, which the font cache's
// cleanup cannot free. Setting the font a line already has drops only those: the lines
// stay as laid out, and the faces are looked up again when they are drawn.
void LetLabelsFacesGo(const QWidget &window)
{
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        for (const QTextDocument *document : label->findChildren<QTextDocument *>()) {
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                QTextLayout *layout = block.layout();
                layout->setFont(layout->font());
            }
        }
    }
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
    // Qt's font cache keeps every face it has opened (the file mapped, FreeType's and
    // harfbuzz's tables) for as long as the program runs; the fonts of a hidden window
    // are used by nothing. QFont::cleanup() drops the cache; a font still in use finds
    // its face again through the database at its next use.
    LetLabelsFacesGo(window);
    QFont::cleanup();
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
