#include "HiddenWindowMemory.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QSize>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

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

// A line edit (a spin box's among them) keeps its text laid out, and the layout holds
// the faces it was shaped with; no public call lets them go while the text stays. While
// the window is off screen its line edits take the application's font, whose face the
// card has open anyway, and they get their own back as the window comes back, before it
// is drawn.
class LentFonts : public QObject
{
public:
    static void LendTo(QWidget &window)
    {
        LentFonts *lent = nullptr;
        for (QObject *child : window.children()) {
            if ((lent = dynamic_cast<LentFonts *>(child)))
                break;
        }
        if (!lent)
            lent = new LentFonts(window);
        lent->Lend();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const bool back = event->type() == QEvent::Show
            || (event->type() == QEvent::WindowStateChange && !Window().isMinimized());
        if (back)
            GiveBack();
        return false;
    }

private:
    struct Edit
    {
        QPointer<QLineEdit> edit;
        std::optional<QFont> own;   // none: the font it inherits
    };

    explicit LentFonts(QWidget &window)
        : QObject(&window)
    {
        window.installEventFilter(this);
    }

    QWidget &Window() const { return *static_cast<QWidget *>(parent()); }

    void Lend()
    {
        if (!m_edits.empty())
            return;
        const QFont lent = QApplication::font();
        for (QLineEdit *edit : Window().findChildren<QLineEdit *>()) {
            std::optional<QFont> own;
            if (edit->testAttribute(Qt::WA_SetFont))
                own = edit->font();
            m_edits.push_back({edit, own});
            edit->setFont(lent);
        }
    }

    void GiveBack()
    {
        for (const Edit &e : m_edits) {
            if (e.edit)
                e.edit->setFont(e.own.value_or(QFont()));   // an empty font: inherit again
        }
        m_edits.clear();
    }

    std::vector<Edit> m_edits;
};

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
    LentFonts::LendTo(window);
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
