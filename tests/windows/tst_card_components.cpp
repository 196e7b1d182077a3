/*
 * Checks the card's colour conversion, font record, button and panel against fixed values and
 * painted pixels. The colour and font tests convert one way and, for plain colours and style bits,
 * back again, so the two directions must agree. The button and panel tests grab the widgets into
 * images and compare pixels. The define has to precede the QtTest include, because that header
 * reads it to send simulated mouse moves through the window system path, which produces the enter
 * and leave events hot tracking relies on.
 */
#define QTEST_QPA_MOUSE_HANDLING

#include "FontSpec.h"
#include "PDJButton.h"
#include "WinColor.h"
#include "XPPanel.h"

#include <QApplication>
#include <QtTest>

class CardComponentsTest : public QObject
{
    Q_OBJECT

private slots:
    void colorValues_data();
    void colorValues();
    void colorFromQColor();
    void fontStyleBits_data();
    void fontStyleBits();
    void fontSizes();
    void takeFontKeepsColorAndCharSet();
    void buttonHotTracking();
    void panelPainting();
};

void CardComponentsTest::colorValues_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QColor>("expected");

    const QPalette palette = QGuiApplication::palette();
    // Red sits in the low byte and blue in the third, so 0x0000FF is red, the reverse of the usual
    // RRGGBB order.
    QTest::newRow("red") << 0x0000FFu << QColor(255, 0, 0);
    QTest::newRow("green") << 0x00FF00u << QColor(0, 255, 0);
    QTest::newRow("blue") << 0xFF0000u << QColor(0, 0, 255);
    QTest::newRow("card colour") << 0xC0DCC0u << QColor(0xC0, 0xDC, 0xC0);
    // A high byte of 0x02 is dropped, whereas 0xFF in the rows below turns the low byte into an
    // index of a system colour.
    QTest::newRow("high byte ignored") << 0x020000FFu << QColor(255, 0, 0);
    QTest::newRow("window text") << 0xFF000008u << palette.color(QPalette::WindowText);
    QTest::newRow("window") << 0xFF000005u << palette.color(QPalette::Base);
    QTest::newRow("application workspace") << 0xFF00000Cu << palette.color(QPalette::Dark).darker(125);
    QTest::newRow("button face") << 0xFF00000Fu << palette.color(QPalette::Button);
    QTest::newRow("highlight") << 0xFF00000Du << palette.color(QPalette::Highlight);
    // An index without a mapping falls back to black instead of giving an invalid QColor.
    QTest::newRow("unknown system index") << 0xFF000040u << QColor(Qt::black);
}

void CardComponentsTest::colorValues()
{
    QFETCH(quint32, value);
    QFETCH(QColor, expected);
    QCOMPARE(WinColor::ToQColor(value), expected);
}

void CardComponentsTest::colorFromQColor()
{
    QCOMPARE(WinColor::FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
    QCOMPARE(WinColor::FromQColor(QColor::fromHsv(120, 255, 255)), 0x00FF00u);
    // The round trip holds for values with a zero high byte; 0x020000FF would come back as
    // 0x0000FF.
    for (const quint32 value : {0u, 0xFFFFFFu, 0xC0DCC0u, 0x008000u, 0x123456u})
        QCOMPARE(WinColor::FromQColor(WinColor::ToQColor(value)), value);
}

void CardComponentsTest::fontStyleBits_data()
{
    QTest::addColumn<int>("bits");
    // Four flags give 16 combinations, 0 to 15, so each style is tried with and without the
    // others.
    for (int bits = 0; bits < 16; ++bits)
        QTest::addRow("style %d", bits) << bits;
}

void CardComponentsTest::fontStyleBits()
{
    QFETCH(int, bits);

    FontSpec stored;
    stored.StyleBits = quint8(bits);
    const QFont font = stored.ToQFont();
    // Only StyleBits was set, so the family and size seen here are the defaults of FontSpec.
    QCOMPARE(font.family(), QStringLiteral("Verdana"));
    QCOMPARE(font.pointSize(), 14);
    QCOMPARE(font.bold(), bool(bits & FontSpec::Bold));
    QCOMPARE(font.italic(), bool(bits & FontSpec::Italic));
    QCOMPARE(font.underline(), bool(bits & FontSpec::Underline));
    QCOMPARE(font.strikeOut(), bool(bits & FontSpec::StrikeOut));

    FontSpec back;
    back.TakeFont(font);
    QCOMPARE(back, stored);
}

void CardComponentsTest::fontSizes()
{
    FontSpec stored;
    stored.PointSize = 0;   // a stored 0 gives a usable default size, not an invalid one
    QVERIFY(stored.ToQFont().pointSize() > 0);
    // The expected 20 comes from 15 * 96 / 72.
    stored.PointSize = -15;   // a height in pixels, at 96 per inch
    QCOMPARE(stored.ToQFont().pixelSize(), 20);

    FontSpec taken;
    QFont pixelFont(QStringLiteral("Verdana"));
    // A font sized in pixels reports a pointSize of -1, so the size has to be converted: 16 * 72 /
    // 96 = 12.
    pixelFont.setPixelSize(16);
    taken.TakeFont(pixelFont);
    QCOMPARE(taken.PointSize, 12);
}

void CardComponentsTest::takeFontKeepsColorAndCharSet()
{
    FontSpec stored;
    stored.Color = 0x0000FF;
    stored.CharSet = 204;
    // Upper bits and Italic are set beforehand to show that TakeFont replaces the style byte
    // instead of merging into it; just Bold may remain.
    stored.StyleBits = 0xF0 | FontSpec::Italic;
    QFont font(QStringLiteral("DejaVu Serif"), 17);
    font.setBold(true);
    stored.TakeFont(font);
    QCOMPARE(stored.Face, QStringLiteral("DejaVu Serif"));
    QCOMPARE(stored.PointSize, 17);
    QCOMPARE(stored.StyleBits, quint8(FontSpec::Bold));
    QCOMPARE(stored.Color, 0x0000FFu);
    QCOMPARE(stored.CharSet, quint8(204));
}

void CardComponentsTest::buttonHotTracking()
{
    QWidget window;
    window.resize(120, 60);
    auto *button = new PDJButton(QStringLiteral("Next"), &window);
    button->setGeometry(10, 10, 60, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(button->isFlat());

    const QImage cold = button->grab().toImage();
    // The button spans x 10 to 69 and y 10 to 29, so this point lies outside it.
    QTest::mouseMove(&window, QPoint(100, 50));
    QVERIFY(!button->IsHot());
    QTest::mouseMove(button, QPoint(30, 10));
    // The enter event arrives through the event loop, hence the retrying check.
    QTRY_VERIFY(button->IsHot());
    const QImage hot = button->grab().toImage();
    QCOMPARE(hot.pixel(0, 0), PDJButton::HotTrackColor().rgb());
    QVERIFY(cold.pixel(0, 0) != hot.pixel(0, 0));

    QTest::mouseMove(&window, QPoint(100, 50));
    QTRY_VERIFY(!button->IsHot());
    QCOMPARE(button->grab().toImage(), cold);

    QTest::mouseMove(button, QPoint(30, 10));
    QTRY_VERIFY(button->IsHot());
    // The pointer is still over the button, so disabling must clear the hot state itself, and at
    // once, as the next check does not wait.
    button->setEnabled(false);
    QVERIFY(!button->IsHot());
}

void CardComponentsTest::panelPainting()
{
    XPPanel panel;
    QCOMPARE(panel.Color(), WinColor::ToQColor(WinColor::ApplicationWorkspace));
    QCOMPARE(panel.BorderColor(), QColor(215, 216, 184));

    panel.SetColor(QColor(10, 20, 30));
    panel.resize(100, 60);
    const QImage image = panel.grab().toImage();
    const QRgb fill = qRgb(10, 20, 30);
    const QRgb border = qRgb(215, 216, 184);
    // The corners outside the rounding keep the fill; the straight edges are outlined.
    QCOMPARE(image.pixel(0, 0), fill);
    // The last pixel of a 100 by 60 image is (99, 59).
    QCOMPARE(image.pixel(99, 59), fill);
    QCOMPARE(image.pixel(50, 0), border);
    QCOMPARE(image.pixel(0, 30), border);
    QCOMPARE(image.pixel(99, 30), border);
    QCOMPARE(image.pixel(50, 59), border);
    QCOMPARE(image.pixel(50, 30), fill);
}

QTEST_MAIN(CardComponentsTest)
#include "tst_card_components.moc"
