// Mouse events go through the window system layer, so the implicit grab and the
// blocking of windows by a modal box are the real ones.
#define QTEST_QPA_MOUSE_HANDLING

#include "ErrorBox.h"
#include "FontSpec.h"
#include "PDJButton.h"
#include "SettingsControls.h"
#include "TrayFixture.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit2Grades.h"
#include "WinColor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Both windows over a settings folder of their own; the card goes first.
struct Windows
{
    // With nullopt no file is written and the windows keep their design values. An empty byte
    // array does write a file, an empty one, and that loads differently: see the first two rows of
    // loadSettings_data.
    explicit Windows(const std::optional<QByteArray> &ini = std::nullopt)
    {
        // The folder override and the file must both be in place before the Trainer is made,
        // because the windows load their settings while it is constructed.
        TForm1::SetProgramDirOverride(dir.path());
        if (ini) {
            QFile file(dir.filePath(QStringLiteral("kmnt.ini")));
            if (!file.open(QIODevice::WriteOnly) || file.write(*ini) != ini->size())
                qFatal("cannot write the settings file");
        }
        trainer = std::make_unique<Trainer>();
        form1 = &trainer->SettingsWindow();
        card = &trainer->Card();
    }
    ~Windows()
    {
        // The windows go while the override still points at their folder; the folder itself is
        // removed after this body, when the members are destroyed.
        trainer.reset();
        TForm1::SetProgramDirOverride(QString());
    }

    // Ticks only where a test asks for them.
    void StopTimer() { card->Timer1->stop(); }

    // False when the card is not exposed in time. Tests that send mouse events need this first, as
    // the events are aimed at a window that is up.
    bool Show()
    {
        card->show();
        return QTest::qWaitForWindowExposed(card);
    }

    // Declared before the trainer, so it exists first and is destroyed last.
    QTemporaryDir dir;
    std::unique_ptr<Trainer> trainer;
    // Both pointers are borrowed from the trainer and dangle once it is reset.
    TForm1 *form1 = nullptr;
    TForm2 *card = nullptr;
};

// Counts text pixels in an area whose last row and column are included. The light green face has a
// gray of (192*11 + 220*16 + 192*5) / 32 = 206 and is not counted, but the green border has 128*16
// / 32 = 64 and would be, so callers must keep the border out of the area.
int DarkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                ++dark;
    return dark;
}

// The colour every one of the four border lines shows, or -1 when they differ.
qint64 ShapesRgb(const TForm2 &card)
{
    const QRgb first = card.Shape1->palette().color(QPalette::Window).rgb();
    for (const QWidget *shape : {card.Shape2, card.Shape3, card.Shape4})
        if (shape->palette().color(QPalette::Window).rgb() != first)
            return -1;
    // The mask drops the alpha byte that rgb() sets, so a real colour lies between 0 and 0xFFFFFF
    // and cannot be taken for the -1 above.
    return first & 0xFFFFFF;
}

} // namespace

// Tests of the card as the user sees and moves it, and of the settings it starts with. Each test
// makes its own Windows, so no card state passes from one row to the next; what does live on is
// the home folder, the tray and the error sink from initTestCase, and init() empties the collected
// messages and the settings folder before each row.
class CardWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void layout_data();
    void layout();
    void gradesLeaveTheCaptionFree_data();
    void gradesLeaveTheCaptionFree();
    void windowSetup();
    void ampersandShownLiterally();
    void showCaption_data();
    void showCaption();
    void drag_data();
    void drag();
    void buttonsDoNotDrag_data();
    void buttonsDoNotDrag();
    void buttonsDriveTheEngine();
    void timerRunsTheFirstTick();
    void modalBoxBlocksTheCard();
    void loadSettings_data();
    void loadSettings();
    void loadStopsAtFailingSideEffect();

private:
    // Stands for the user's home, where the autostart entry goes; kmnt.ini lies in the separate
    // folder of each Windows.
    QTemporaryDir m_home;
    QStringList m_errors;
};

void CardWindowTest::initTestCase()
{
    // The environment has to point at this folder before a test makes its windows, or loading a
    // checked autostart box would write below the real home.
    QVERIFY(m_home.isValid());
    InstallTrayInHome(m_home);
    // Collected messages let a test compare the exact text, or check that there was none.
    SetErrorBoxSink([this](const QString &message) { m_errors << message; });
}

void CardWindowTest::init()
{
    m_errors.clear();
    // loadStopsAtFailingSideEffect leaves a plain file where the autostart folder belongs; without
    // this removal it would make later tests fail. A folder that does not exist yet is no error.
    QDir(m_home.filePath(QStringLiteral("config"))).removeRecursively();
}

void CardWindowTest::layout_data()
{
    QTest::addColumn<QSize>("cardSize");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("expected");

    // Rectangles are x, y, width, height on the card. The label is inset by one pixel on each
    // side, and the side lines stop short of the corners, which belong to the top and bottom
    // lines. Pause stays at the left, while the other buttons keep their distance from the right
    // edge: next is at width - 24, so 200 gives 176 and 900 gives 876. All three sit at height -
    // 18, so 50 gives 32 and 120 gives 102.
    const struct
    {
        QSize size;
        QRect label, left, right, bottom, top, pause, back, next;
    } cases[] = {
        {{200, 50}, {1, 1, 198, 48}, {0, 1, 1, 48}, {199, 1, 1, 48}, {0, 49, 200, 1}, {0, 0, 200, 1},
         {1, 32, 40, 17}, {152, 32, 23, 17}, {176, 32, 23, 17}},
        {{900, 50}, {1, 1, 898, 48}, {0, 1, 1, 48}, {899, 1, 1, 48}, {0, 49, 900, 1}, {0, 0, 900, 1},
         {1, 32, 40, 17}, {852, 32, 23, 17}, {876, 32, 23, 17}},
        {{350, 120}, {1, 1, 348, 118}, {0, 1, 1, 118}, {349, 1, 1, 118}, {0, 119, 350, 1}, {0, 0, 350, 1},
         {1, 102, 40, 17}, {302, 102, 23, 17}, {326, 102, 23, 17}},
    };
    for (const auto &c : cases) {
        // The size goes into the row's name, as in "200x50 Label1", since the same controls come
        // back for each size.
        const QByteArray size = QByteArray::number(c.size.width()) + "x" + QByteArray::number(c.size.height());
        const std::pair<const char *, QRect> controls[] = {
            {"Label1", c.label},       {"Shape1", c.left},        {"Shape2", c.right},
            {"Shape3", c.bottom},      {"Shape4", c.top},         {"PDJButton7", c.pause},
            {"PDJButton2", c.back},    {"PDJButton1", c.next},
        };
        for (const auto &[name, rect] : controls)
            QTest::newRow(size + " " + name) << c.size << QString::fromLatin1(name) << rect;
    }
}

void CardWindowTest::layout()
{
    QFETCH(QSize, cardSize);
    QFETCH(QString, control);
    QFETCH(QRect, expected);

    Windows windows;
    TForm2 &card = *windows.card;
    card.SetCardWidth(cardSize.width());
    card.SetCardHeight(cardSize.height());
    QCOMPARE(card.size(), cardSize);

    auto *widget = card.findChild<QWidget *>(control);
    QVERIFY(widget);
    // geometry() is relative to the parent, so the expected rectangles hold only if the control
    // sits directly on the card.
    QCOMPARE(widget->parentWidget(), &card);
    QCOMPARE(widget->geometry(), expected);
}

void CardWindowTest::gradesLeaveTheCaptionFree_data()
{
    QTest::addColumn<QSize>("cardSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");   // the whole text within the caption's area

    // The sizes include the smallest and largest card in both directions, as the clamping rows of
    // loadSettings_data show: 200 to 900 wide, 50 to 700 high.
    const QSize sizes[] = {{200, 50}, {230, 50}, {200, 120}, {350, 80}, {900, 50}, {200, 700}, {900, 700}};
    const struct
    {
        const char *name;
        QString text;
        bool fitsSmallest;
    } texts[] = {
        {"both halves", QStringLiteral("яблоко\nхлеб"), true},
        {"one wide word", QStringLiteral("Wolkenkratzer"), true},
        {"a long line", QStringLiteral("to take something into account, to bear it in mind"), false},
    };
    for (const QSize &size : sizes)
        for (const auto &t : texts) {
            const QByteArray row = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height()) + " "
                                   + t.name;
            // Short texts must fit at any of these sizes, the long line only from a height of 120:
            // at 900x50 and 350x80 its row says false, and then just the overlap with the buttons
            // is checked.
            QTest::newRow(row.constData()) << size << t.text << (t.fitsSmallest || size.height() >= 120);
        }
}

void CardWindowTest::gradesLeaveTheCaptionFree()
{
    QFETCH(QSize, cardSize);
    QFETCH(QString, text);
    QFETCH(bool, fits);

    Windows windows;
    TForm2 &card = *windows.card;
    card.SetCardWidth(cardSize.width());
    card.SetCardHeight(cardSize.height());
    card.ShowCaption(text, windows.form1->TranslFont());
    card.ShowGrading(true, false);

    // Where the label draws the text: centred and wrapped within its contents.
    const QLabel &label = *card.Label1;
    // boundingRect answers in the label's coordinates; moving it by label.pos() puts it on the
    // card, where the buttons' rectangles are. Flags and font must be the label's own, or the
    // wrapping would differ from what is drawn.
    const QRect textRect = QFontMetrics(label.font())
                               .boundingRect(label.contentsRect(), int(label.alignment()) | Qt::TextWordWrap, text)
                               .translated(label.pos());
    for (const QWidget *button : {static_cast<QWidget *>(card.KnewButton), static_cast<QWidget *>(card.ForgotButton)}) {
        // The card is not shown in this test, so isVisible() would be false for any child;
        // isVisibleTo() tells whether the button would appear with the card.
        QVERIFY(button->isVisibleTo(&card));
        QVERIFY(card.rect().contains(button->geometry()));
        QVERIFY2(!button->geometry().intersects(textRect),
                 qPrintable(QStringLiteral("%1 over the text at %2,%3 %4x%5")
                                .arg(button->objectName())
                                .arg(textRect.x())
                                .arg(textRect.y())
                                .arg(textRect.width())
                                .arg(textRect.height())));
    }
    // A long text on a low card may run past the label, so this is asked only of rows that promise
    // a fit.
    if (fits)
        QVERIFY(label.geometry().contains(textRect));
    // A caption clear of the marks stays where it stood without them: no jump.
    if (!QFontMetrics(label.font())
             .boundingRect(QRect(QPoint(), cardSize).adjusted(1, 1, -1, -1), int(label.alignment()) | Qt::TextWordWrap,
                           text)
             .intersects(card.KnewButton->geometry().united(card.ForgotButton->geometry())))
        QCOMPARE(label.geometry(), QRect(1, 1, cardSize.width() - 2, cardSize.height() - 2));

    // Without the grades the caption has the card again.
    card.ShowGrading(false, false);
    // For a 200x50 card this is 1, 1, 198x48, the same rectangle that the layout table expects.
    QCOMPARE(label.geometry(), QRect(1, 1, cardSize.width() - 2, cardSize.height() - 2));
}

// Looks at a card straight after construction with no settings file, so the expected values are
// those of the design.
void CardWindowTest::windowSetup()
{
    Windows windows;
    TForm2 &card = *windows.card;

    const Qt::WindowFlags flags = card.windowFlags();
    // Not transient for the program (a tool window would be): see the KWin e2e test.
    QCOMPARE(card.windowType(), Qt::Window);
    // Equal limits make the size fixed: the user cannot resize the card by its edges.
    QCOMPARE(card.minimumSize(), card.maximumSize());
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    // The card must not take the keyboard from the program the user is working in: this flag
    // refuses the focus, and the attribute checked below keeps show() from activating the window.
    QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(card.testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(card.pos(), QPoint(0, 0));
    QCOMPARE(card.size(), QSize(200, 50));

    QCOMPARE(card.Timer1->interval(), 1000);
    // The timer runs from construction on, without a click or a shown window; tests that want no
    // ticks have to stop it themselves.
    QVERIFY(card.Timer1->isActive());
    QVERIFY(!card.Timer1->isSingleShot());

    QCOMPARE(card.Label1->text(), QString());
    QCOMPARE(card.Label1->alignment(), Qt::AlignCenter);
    QVERIFY(card.Label1->wordWrap());
    QCOMPARE(card.Label1->font().family(), QStringLiteral("Verdana"));
    QCOMPARE(card.Label1->font().pointSize(), 10);

    const std::pair<PDJButton *, const char *> buttons[] = {
        {card.PDJButton7, "Pause"}, {card.PDJButton2, "<<"}, {card.PDJButton1, ">>"}};
    for (const auto &[button, caption] : buttons) {
        QCOMPARE(button->text(), QString::fromLatin1(caption));
        // Together with the window flag, this keeps a click on a button from moving the keyboard
        // focus.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(button->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(button->font().pointSize(), 8);
    }

    // What is drawn: the green border around the light green card.
    const QImage image = card.grab().toImage();
    // Both colours read the same with red and blue swapped, so this test cannot catch a mix-up of
    // the byte order; the BordCol=255 row of loadSettings_data does.
    const QRgb border = qRgb(0x00, 0x80, 0x00);
    const QRgb face = qRgb(0xC0, 0xDC, 0xC0);
    for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 49), QPoint(199, 49), QPoint(0, 25),
                                QPoint(199, 25), QPoint(100, 0), QPoint(100, 49)})
        QCOMPARE(image.pixel(corner), border);
    // The caption is still empty, so the face shows through the label; 1, 1 is the first pixel
    // inside the border and proves the line is one pixel thick there.
    QCOMPARE(image.pixel(100, 10), face);
    QCOMPARE(image.pixel(1, 1), face);
}

void CardWindowTest::ampersandShownLiterally()
{
    Windows windows;
    TForm2 &card = *windows.card;
    const QRect captionArea(41, 1, 110, 48);   // between the buttons' row ends

    // A lone '&' taken as a mnemonic marker would draw nothing at all.
    windows.trainer->ShowCaption(QStringLiteral("&"), FontRole::Term);
    QCOMPARE(card.Label1->text(), QStringLiteral("&"));
    // The area runs from x 41 to 150, between Pause, which ends at 40, and the back button, which
    // starts at 152, so dark pixels can come only from the caption.
    QVERIFY(DarkPixels(card.grab().toImage(), captionArea) > 10);

    windows.trainer->ShowCaption(QStringLiteral("<b>Tom</b> & Jerry"), FontRole::Term);
    // With automatic detection QLabel would take the tags for markup and show a bold Tom instead
    // of the characters.
    QCOMPARE(card.Label1->textFormat(), Qt::PlainText);
    QCOMPARE(card.Label1->text(), QStringLiteral("<b>Tom</b> & Jerry"));
    // A buddy would make QLabel read '&' as a shortcut marker again.
    QVERIFY(!card.Label1->buddy());
}

void CardWindowTest::showCaption_data()
{
    QTest::addColumn<FontRole>("role");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("styleBits");
    QTest::addColumn<QColor>("color");

    // The numbers repeat what showCaption() puts into the two fonts: size 21, bold and red for the
    // term, size 9, italic and blue for the translation.
    QTest::newRow("term font") << FontRole::Term << 21 << 1 << QColor(255, 0, 0);
    QTest::newRow("translation font") << FontRole::Transl << 9 << 2 << QColor(0, 0, 255);
}

void CardWindowTest::showCaption()
{
    QFETCH(FontRole, role);
    QFETCH(int, pointSize);
    QFETCH(int, styleBits);
    QFETCH(QColor, color);

    Windows windows;
    TForm2 &card = *windows.card;
    FontSpec term = windows.form1->TermFont();
    term.PointSize = 21;
    term.StyleBits = FontSpec::Bold;
    // FontSpec keeps red in the low byte: 0x0000FF is QColor(255, 0, 0), and 0xFF0000 below is
    // blue.
    term.Color = 0x0000FF;
    FontSpec transl = windows.form1->TranslFont();
    transl.PointSize = 9;
    transl.StyleBits = FontSpec::Italic;
    transl.Color = 0xFF0000;
    windows.form1->SetTermFont(term);
    windows.form1->SetTranslFont(transl);
    // The old caption takes the other role, so that showing the new one must change the font. With
    // the same font set again Qt would send no FontChange and the spy would record nothing.
    windows.trainer->ShowCaption(QStringLiteral("old"), role == FontRole::Term ? FontRole::Transl : FontRole::Term);

    // The text the label holds while its font changes: the old caption must be gone
    // and the new one not there yet.
    QStringList textsAtFontChange;
    struct Spy : QObject
    {
        QLabel *label;
        QStringList *texts;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Qt sends this event from within setFont(), so the text read here is what the label
            // holds at that moment.
            if (event->type() == QEvent::FontChange)
                *texts << label->text();
            // False passes the event on, so the label still handles its font change.
            return false;
        }
    } spy;
    spy.label = card.Label1;
    spy.texts = &textsAtFontChange;
    card.Label1->installEventFilter(&spy);

    windows.trainer->ShowCaption(QStringLiteral("new"), role);
    card.Label1->removeEventFilter(&spy);

    // One entry, an empty text: the caption was cleared, then the font changed once, then the new
    // text was set. Any other order leaves "old" or "new" in the list.
    QCOMPARE(textsAtFontChange, QStringList{QString()});
    QCOMPARE(card.Label1->text(), QStringLiteral("new"));
    const QFont font = card.Label1->font();
    QCOMPARE(font.family(), QStringLiteral("Verdana"));
    QCOMPARE(font.pointSize(), pointSize);
    QCOMPARE(font.bold(), bool(styleBits & FontSpec::Bold));
    QCOMPARE(font.italic(), bool(styleBits & FontSpec::Italic));
    QCOMPARE(card.Label1->palette().color(QPalette::WindowText), color);
    // The card reports the colour in the stored byte order, so red comes back as 0x0000FF.
    QCOMPARE(card.CaptionColor(), WinColor::FromQColor(color));
}

void CardWindowTest::drag_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("grab");

    // Each point is in the control's own coordinates and must not lie under a button. For example
    // 5, 30 on the label is 6, 31 on the card, one row above Pause, which starts at 32. The side
    // lines are one pixel wide, so their x is 0.
    QTest::newRow("label, left button") << "Label1" << Qt::LeftButton << QPoint(80, 12);
    QTest::newRow("label, right button") << "Label1" << Qt::RightButton << QPoint(5, 30);
    QTest::newRow("left line") << "Shape1" << Qt::LeftButton << QPoint(0, 20);
    QTest::newRow("right line, middle button") << "Shape2" << Qt::MiddleButton << QPoint(0, 3);
    QTest::newRow("bottom line") << "Shape3" << Qt::LeftButton << QPoint(120, 0);
    QTest::newRow("top line, right button") << "Shape4" << Qt::RightButton << QPoint(60, 0);
}

void CardWindowTest::drag()
{
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, grab);

    Windows windows;
    // Stopped before the card is shown, because waiting for the window runs the event loop and a
    // tick could come in.
    windows.StopTimer();
    TForm2 &card = *windows.card;
    card.move(300, 200);
    QVERIFY(windows.Show());
    auto *pressed = card.findChild<QWidget *>(control);
    QVERIFY(pressed);

    const QPoint start = card.pos();
    // Kept in screen coordinates, since the pressed control moves along with the card and a local
    // point would soon mean another place.
    const QPoint pressGlobal = pressed->mapToGlobal(grab);
    QTest::mousePress(pressed, button, {}, grab);
    QVERIFY(card.Dragging);
    // The grab point is relative to the pressed control, not to the card: a press on the right
    // line keeps x 0, not 199.
    QCOMPARE(QPoint(card.DragX, card.DragY), grab);

    // The pointer runs ahead of the card and even off the screen; the card follows by
    // exactly the pointer's movement.
    for (const QPoint delta : {QPoint(37, -12), QPoint(-400, 5), QPoint(-500, -300), QPoint(2, 1)}) {
        // Deltas count from the press, not from the step before. With the card at 300, 200 the
        // first move takes it to 337, 188 and the second to -100, 205. The local point is worked
        // out anew each time because the control has moved.
        QTest::mouseMove(pressed, pressed->mapFromGlobal(pressGlobal + delta));
        QCOMPARE(card.pos(), start + delta);
    }

    // Released far away from the card: the card follows up to there, and no further.
    const QPoint releaseDelta(900, 700);
    // No move to this place is sent beforehand, so the release alone has to carry the card to its
    // last position, 1200, 900 for a start at 300, 200.
    QTest::mouseRelease(pressed, button, {}, pressed->mapFromGlobal(pressGlobal + releaseDelta));
    QVERIFY(!card.Dragging);
    QCOMPARE(card.pos(), start + releaseDelta);
    // With no button held, a move over the control must leave the card where it is.
    QTest::mouseMove(pressed, QPoint(1, 1));
    QCOMPARE(card.pos(), start + releaseDelta);
}

void CardWindowTest::buttonsDoNotDrag_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");

    for (const char *name : {"PDJButton7", "PDJButton2", "PDJButton1"}) {
        QTest::newRow(QByteArray(name) + ", left") << QString::fromLatin1(name) << Qt::LeftButton;
        QTest::newRow(QByteArray(name) + ", right") << QString::fromLatin1(name) << Qt::RightButton;
    }
}

void CardWindowTest::buttonsDoNotDrag()
{
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);

    Windows windows;
    windows.StopTimer();
    TForm2 &card = *windows.card;
    card.move(300, 200);
    QVERIFY(windows.Show());
    auto *pressed = card.findChild<QWidget *>(control);
    QVERIFY(pressed);

    QTest::mousePress(pressed, button, {}, QPoint(5, 5));
    QVERIFY(!card.Dragging);
    // The pointer travels 40, 30 from the press and ends outside even Pause, which is 40 by 17.
    // Had the press started a drag, the card would now be at 340, 230.
    QTest::mouseMove(pressed, QPoint(45, 35));
    QTest::mouseRelease(pressed, button, {}, QPoint(45, 35));
    QCOMPARE(card.pos(), QPoint(300, 200));
    QVERIFY(!card.Dragging);
}

void CardWindowTest::buttonsDriveTheEngine()
{
    Windows windows;
    windows.StopTimer();
    TForm2 &card = *windows.card;
    windows.form1->Words().SetText(QStringLiteral("cat#кошка\ndog#собака"));
    QVERIFY(windows.Show());

    // Stopping the timer by hand did not pause the engine, so the first click pauses and the
    // caption turns to Play.
    QTest::mouseClick(card.PDJButton7, Qt::LeftButton);
    QCOMPARE(card.PDJButton7->text(), QStringLiteral("Play"));
    QVERIFY(!card.Timer1->isActive());

    // Play steps at once and arms the timer with the term time (design value 1 s).
    QTest::mouseClick(card.PDJButton7, Qt::LeftButton);
    QCOMPARE(card.PDJButton7->text(), QStringLiteral("Pause"));
    // The list holds "cat"; the design's setting for the term's case, ComboBox1 at 1, shows it in
    // capitals.
    QCOMPARE(card.Label1->text(), QStringLiteral("CAT"));
    QVERIFY(card.Timer1->isActive());
    QCOMPARE(card.Timer1->interval(), 1000);

    QTest::mouseClick(card.PDJButton1, Qt::LeftButton);
    // Next goes to the next pair's term and skips the translation of the current one; the back
    // button returns to the first pair, index 0.
    QCOMPARE(card.Label1->text(), QStringLiteral("DOG"));
    QTest::mouseClick(card.PDJButton2, Qt::LeftButton);
    QCOMPARE(card.Label1->text(), QStringLiteral("CAT"));
    QCOMPARE(card.Engine().CurrentIndex(), 0);
}

// Leaves the timer alone and waits in the event loop for the real first tick, which comes after
// the design interval of one second.
void CardWindowTest::timerRunsTheFirstTick()
{
    Windows windows;
    TForm2 &card = *windows.card;
    // The window has to be visible first, or finding it hidden after the tick would prove nothing.
    windows.form1->show();
    windows.form1->Words().SetText(QStringLiteral("cat#кошка"));
    Ui(*windows.form1).TrackBar1()->setValue(3);
    const QString iniPath = windows.dir.filePath(QStringLiteral("kmnt.ini"));
    // Starting without a file makes its presence later proof that the tick saved the settings.
    QVERIFY(!QFile::exists(iniPath));

    // The first tick hides the settings window (saving the settings) and shows the term.
    QTRY_COMPARE_WITH_TIMEOUT(card.Label1->text(), QStringLiteral("CAT"), 5000);
    QVERIFY(card.Engine().FirstTickDone());
    QVERIFY(!windows.form1->isVisible());
    QVERIFY(QFile::exists(iniPath));
    QVERIFY(card.Timer1->isActive());
    // The tick replaced the first interval with the term time: 3 on TrackBar1 is 3000 ms.
    QCOMPARE(card.Timer1->interval(), 3000);
    QVERIFY(m_errors.isEmpty());
}

void CardWindowTest::modalBoxBlocksTheCard()
{
    Windows windows;
    windows.StopTimer();
    TForm2 &card = *windows.card;
    windows.form1->Words().SetText(QStringLiteral("cat#кошка\ndog#собака"));
    card.move(300, 200);
    QVERIFY(windows.Show());

    QMessageBox box(QMessageBox::Information, QStringLiteral("Keminta"), QStringLiteral("modal"));
    // The modality must be set before show(). The box is shown rather than run with exec(), which
    // would hold the test until the box closed.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(QApplication::activeModalWidget() == &box);

    QTest::mouseClick(card.PDJButton1, Qt::LeftButton);
    // The caption is still empty, so the click did not step the engine.
    QCOMPARE(card.Label1->text(), QString());
    QTest::mousePress(card.Label1, Qt::LeftButton, {}, QPoint(50, 10));
    QVERIFY(!card.Dragging);
    QTest::mouseRelease(card.Label1, Qt::LeftButton, {}, QPoint(50, 10));

    // The timer is not blocked: the card goes on stepping.
    card.Timer1->start(10);
    QTRY_COMPARE(card.Label1->text(), QStringLiteral("CAT"));
    // Stopped here so that the DOG expected below can come only from the click.
    card.Timer1->stop();

    // Once the box is gone the same click is delivered.
    box.hide();
    QVERIFY(!QApplication::activeModalWidget());
    QTest::mouseClick(card.PDJButton1, Qt::LeftButton);
    QCOMPARE(card.Label1->text(), QStringLiteral("DOG"));
    QTest::mousePress(card.Label1, Qt::LeftButton, {}, QPoint(50, 10));
    QVERIFY(card.Dragging);
    QTest::mouseRelease(card.Label1, Qt::LeftButton, {}, QPoint(50, 10));
}

void CardWindowTest::loadSettings_data()
{
    // A row lists only the probes it is about; loadSettings() does not look at the others.
    QTest::addColumn<std::optional<QByteArray>>("ini");
    QTest::addColumn<QString>("expected");   // probe=value pairs, separated by blanks

    const QString design = QStringLiteral(
        "TrackBar1=1 TrackBar2=1 TrackBar3=200 TrackBar4=50 ComboBox1=1 ComboBox2=0 ComboBox3=0 "
        "ComboBox4=0 TermSize=14 TranslSize=14 TermColor=0xFF000008 TranslColor=0xFF000008 "
        "CurrentIndex=0 Russian=1 DragX=0 DragY=0 left=0 top=0 width=200 height=50 "
        "CardColor=0xC0DCC0 CardRgb=0xC0DCC0 BorderColor=0x008000 ShapesRgb=0x008000 Check=0 Check1=0");
    QTest::newRow("no file: design values") << std::optional<QByteArray>() << design;
    // Once the file exists, absent keys take stored defaults, which are not the design values:
    // TrackBar1 is 5 instead of 1, the sizes are 12 instead of 14, and the language is English
    // instead of Russian.
    QTest::newRow("empty file: English, stored defaults")
        << std::optional<QByteArray>("")
        << QStringLiteral("Russian=0 TrackBar1=5 TrackBar2=5 TermSize=12 TranslSize=12 ComboBox1=1");
    QTest::newRow("only Forma with Lng 2") << std::optional<QByteArray>("[Forma]\r\nLng=2\r\n")
        << QStringLiteral(
               "TrackBar1=5 TrackBar2=5 TrackBar3=200 TrackBar4=50 ComboBox1=1 ComboBox2=0 ComboBox3=0 "
               "ComboBox4=0 TermSize=12 TranslSize=12 TermColor=0xFF000008 TranslColor=0xFF000008 "
               "TermCharSet=1 TermStyle=0 TranslCharSet=1 TranslStyle=0 CurrentIndex=0 Russian=1 "
               "left=0 top=0 width=200 height=50 CardColor=0xC0DCC0 BorderColor=0x008000 "
               "ShapesRgb=0x008000 Check=0 Check1=0");
    QTest::newRow("Lng 1") << std::optional<QByteArray>("[Forma]\nLng=1\n") << QStringLiteral("Russian=0");
    // Values outside a bar's range go to its nearest end: 0 to 1, 11 to 10, 5000 to 900, 701 to
    // 700. The card takes the clamped size, not the stored one.
    QTest::newRow("track bars clamp and size the card")
        << std::optional<QByteArray>("[TrBars]\nTrBars1=0\nTrBars2=11\nTrBars3=5000\nTrBars4=701\n")
        << QStringLiteral("TrackBar1=1 TrackBar2=10 TrackBar3=900 TrackBar4=700 width=900 height=700");
    // Numbers may be written in hex: 0x20 is 32, below the lowest height, and becomes 50.
    QTest::newRow("track bars below range")
        << std::optional<QByteArray>("[TrBars]\nTrBars3=-7\nTrBars4=0x20\n")
        << QStringLiteral("TrackBar3=200 TrackBar4=50 width=200 height=50");
    // The file counts words from 1 and the engine from 0, so 8 gives 7 and even -5 gives -6 with
    // no clamping. Zero is the exception: it gives 0, not -1.
    QTest::newRow("TekStr 0") << std::optional<QByteArray>("[var]\nTekStr=0\n") << QStringLiteral("CurrentIndex=0");
    QTest::newRow("TekStr 1") << std::optional<QByteArray>("[var]\nTekStr=1\n") << QStringLiteral("CurrentIndex=0");
    QTest::newRow("TekStr 8") << std::optional<QByteArray>("[var]\nTekStr=8\n") << QStringLiteral("CurrentIndex=7");
    QTest::newRow("TekStr -5") << std::optional<QByteArray>("[var]\nTekStr=-5\n") << QStringLiteral("CurrentIndex=-6");
    // An index that the list does not have leaves nothing selected, which Qt reports as -1; 2 and
    // 3 exist in their lists and are kept.
    QTest::newRow("list indexes outside the lists")
        << std::optional<QByteArray>("[Combos]\nComb1=-2\nComb2=2\nComb3=7\nComb4=3\n")
        << QStringLiteral("ComboBox1=-1 ComboBox2=2 ComboBox3=-1 ComboBox4=3");
    QTest::newRow("FonCol with 0x") << std::optional<QByteArray>("[Fon]\nFonCol=0x00FF00\n")
                                    << QStringLiteral("CardColor=65280 CardRgb=0x00FF00");
    QTest::newRow("FonCol with $") << std::optional<QByteArray>("[Fon]\nFonCol=$00FF00\n")
                                   << QStringLiteral("CardColor=65280 CardRgb=0x00FF00");
    // Stored colours have red in the low byte, so 255 is drawn as 0xFF0000.
    QTest::newRow("border colour on all four lines") << std::optional<QByteArray>("[Fon]\nBordCol=255\n")
                                                     << QStringLiteral("BorderColor=255 ShapesRgb=0xFF0000");
    // Character set and style keep their low byte: 460 is 256 + 204 and gives 204, 271 is 256 + 15
    // and gives 15. A negative colour is read as its unsigned 32 bits, so -16777201 is 0xFF00000F.
    // Keys absent from Font2 take the defaults, size 12 and character set 1.
    QTest::newRow("fonts")
        << std::optional<QByteArray>(
               "[Font1]\nFontCol=255\nsize=20\nCharSet=460\nStyle=271\n[Font2]\nFontCol=-16777201\nStyle=2\n")
        << QStringLiteral("TermColor=255 TermSize=20 TermCharSet=204 TermStyle=15 TranslColor=0xFF00000F "
                          "TranslSize=12 TranslCharSet=1 TranslStyle=2");
    // Sizes beyond what a card can draw come down to the largest that it can.
    QTest::newRow("font sizes beyond drawing")
        << std::optional<QByteArray>("[Font1]\nsize=100000\n[Font2]\nsize=-100000\n")
        << QStringLiteral("TermSize=400 TranslSize=-533");
    QTest::newRow("place and grab point")
        << std::optional<QByteArray>("[Forma]\nleft=300\ntop=400\nX=7\nY=9\n")
        << QStringLiteral("left=300 top=400 DragX=7 DragY=9");
    // Negative places are taken as stored, not pulled back onto the screen.
    QTest::newRow("place off the screen") << std::optional<QByteArray>("[Forma]\nleft=-150\ntop=-20\n")
                                          << QStringLiteral("left=-150 top=-20");
    // A 5 counts as checked, not just a 1.
    QTest::newRow("check boxes") << std::optional<QByteArray>("[Forma]\nCheck=5\nCheck1=0\n")
                                 << QStringLiteral("Check=1 Check1=0");
    QTest::newRow("keys read whatever their case")
        << std::optional<QByteArray>("[forma]\nLEFT=12\n[fon]\nfoncol=$0000FF\n")
        << QStringLiteral("left=12 CardColor=255");
}

void CardWindowTest::loadSettings()
{
    QFETCH(std::optional<QByteArray>, ini);
    QFETCH(QString, expected);

    Windows windows(ini);
    windows.StopTimer();
    TForm1 &form1 = *windows.form1;
    TForm2 &card = *windows.card;
    QCOMPARE(form1.IniFilePath(), windows.dir.filePath(QStringLiteral("kmnt.ini")));

    // Each probe reads its value when called and returns it as a qint64, so flags, sizes and
    // colours can all be compared with one number from the row.
    const QMap<QString, std::function<qint64()>> probes = {
        {"TrackBar1", [&] { return Ui(form1).TrackBar1()->value(); }},
        {"TrackBar2", [&] { return Ui(form1).TrackBar2()->value(); }},
        {"TrackBar3", [&] { return Ui(form1).TrackBar3()->value(); }},
        {"TrackBar4", [&] { return Ui(form1).TrackBar4()->value(); }},
        {"ComboBox1", [&] { return Ui(form1).ComboBox1()->currentIndex(); }},
        {"ComboBox2", [&] { return Ui(form1).ComboBox2()->currentIndex(); }},
        {"ComboBox3", [&] { return Ui(form1).ComboBox3()->currentIndex(); }},
        {"ComboBox4", [&] { return Ui(form1).ComboBox4()->currentIndex(); }},
        {"TermSize", [&] { return form1.TermFont().PointSize; }},
        {"TermColor", [&] { return form1.TermFont().Color; }},
        {"TermCharSet", [&] { return form1.TermFont().CharSet; }},
        {"TermStyle", [&] { return form1.TermFont().StyleBits; }},
        {"TranslSize", [&] { return form1.TranslFont().PointSize; }},
        {"TranslColor", [&] { return form1.TranslFont().Color; }},
        {"TranslCharSet", [&] { return form1.TranslFont().CharSet; }},
        {"TranslStyle", [&] { return form1.TranslFont().StyleBits; }},
        {"CurrentIndex", [&] { return card.Engine().CurrentIndex(); }},
        {"Russian", [&] { return form1.IsRussian(); }},
        {"DragX", [&] { return card.DragX; }},
        {"DragY", [&] { return card.DragY; }},
        {"left", [&] { return card.x(); }},
        {"top", [&] { return card.y(); }},
        {"width", [&] { return card.width(); }},
        {"height", [&] { return card.height(); }},
        {"CardColor", [&] { return card.CardColor(); }},
        {"CardRgb", [&] { return card.palette().color(QPalette::Window).rgb() & 0xFFFFFF; }},
        {"BorderColor", [&] { return card.BorderColor(); }},
        {"ShapesRgb", [&] { return ShapesRgb(card); }},
        {"Check", [&] { return Ui(form1).TntCheckBox1()->isChecked(); }},
        {"Check1", [&] { return Ui(form1).TntCheckBox2()->isChecked(); }},
    };

    for (const QString &pair : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        bool ok = false;
        // Base 0 accepts decimal, signed and 0x numbers. 0xFF000008 becomes 4278190088, a positive
        // number, so the colour probes must deliver unsigned values to match it.
        const qint64 value = pair.section(QLatin1Char('='), 1).toLongLong(&ok, 0);
        // A misspelt name or number fails here instead of being passed over. This has to come
        // before the call below: for an unknown name the const map returns an empty function, and
        // calling that throws.
        QVERIFY2(ok && probes.contains(name), qPrintable(pair));
        QVERIFY2(probes[name]() == value,
                 qPrintable(QStringLiteral("%1: got %2").arg(pair).arg(probes[name]())));
    }
    // The face is never stored.
    QCOMPARE(form1.TermFont().Face, QStringLiteral("Verdana"));
    QCOMPARE(form1.TranslFont().Face, QStringLiteral("Verdana"));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    // Loading restores the place in the list but must not count as a tick, since the first tick
    // also hides the settings window.
    QVERIFY(!card.Engine().FirstTickDone());
}

void CardWindowTest::loadStopsAtFailingSideEffect()
{
    // A file where the autostart folder should be: the entry cannot be written.
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("config"))));
    // The config folder is what XDG_CONFIG_HOME names, and no folder can be made at a path that a
    // plain file holds.
    QFile blocker(m_home.filePath(QStringLiteral("config/autostart")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The order of the keys in the file does not matter: left comes after both checks here and is
    // still applied, because the loader reads it before it reaches Check.
    Windows windows(QByteArray("[Fon]\nBordCol=255\n[Forma]\nCheck=1\nCheck1=1\nleft=40\n"));
    TForm2 &card = *windows.card;

    // Exactly one message: loading stops at the first failure.
    QCOMPARE(m_errors, QStringList{QStringLiteral("Failed to set data for 'Keminta'")});
    // Everything before the failing key was applied, nothing after it.
    QCOMPARE(card.x(), 40);
    QCOMPARE(card.BorderColor(), 255u);
    // The box for the failing key is already ticked when the write fails and stays so; Check1,
    // read later, keeps its unchecked design state.
    QVERIFY(Ui(*windows.form1).TntCheckBox1()->isChecked());
    QVERIFY(!Ui(*windows.form1).TntCheckBox2()->isChecked());
    // The failure ends the loading but not the program: the card's timer runs all the same.
    QVERIFY(card.Timer1->isActive());
}

// The test class with its Q_OBJECT is defined in a source file, so the moc output has to be
// included after it.
QTEST_MAIN(CardWindowTest)
#include "tst_card.moc"
