// A long run of the real windows: 100,000 ticks over a list of 1,000 entries, the
// settings changed now and then, the card's buttons pressed and the windows hidden and
// restored. The heap must not grow once every kind of step has been through a warm-up.
#include "FontSpec.h"
#include "PDJButton.h"
#include "SettingsControls.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WordListFile.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <malloc.h>
#include <memory>

namespace {

constexpr int EntryCount = 1000;
constexpr int WarmUpTicks = 10000;
constexpr int TotalTicks = 100000;
constexpr int TicksPerVariant = 500;

// Bytes the program holds on the heap (small blocks and mapped large ones).
qint64 HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// The settings the run cycles through; the warm-up goes through each of them twice.
struct Variant
{
    int termSeconds, translSeconds;
    int firstCase, secondCase, order, layout;
    int width, height;
    int termSize, termStyle, translSize, translStyle;
    quint32 cardColor, captionColor;
    bool english;
};

const Variant Variants[] = {
    {1, 1, 1, 0, 0, 0, 200, 50, 12, 0, 14, 1, 0xC0DCC0u, 0xFF000008u, false},
    {10, 3, 0, 1, 1, 1, 900, 700, 20, 2, 9, 0, 0x00FFFFu, 0x000080u, true},
    {5, 10, 2, 2, 2, 2, 420, 120, -16, 5, 30, 8, 0x202020u, 0xFFFFFFu, false},
    {2, 7, -1, -1, -1, -1, 200, 50, 8, 15, 8, 15, 0xFF00FFu, 0x00FF00u, true},
    {3, 3, 1, 2, 0, 3, 650, 300, 48, 1, 12, 2, 0xC0DCC0u, 0xFF000008u, false},
};

void Apply(Trainer &trainer, const Variant &variant)
{
    TForm1 &form1 = trainer.SettingsWindow();
    Ui(form1).TrackBar1()->setValue(variant.termSeconds);
    Ui(form1).TrackBar2()->setValue(variant.translSeconds);
    Ui(form1).ComboBox1()->setCurrentIndex(variant.firstCase);
    Ui(form1).ComboBox2()->setCurrentIndex(variant.secondCase);
    Ui(form1).ComboBox3()->setCurrentIndex(variant.order);
    Ui(form1).ComboBox4()->setCurrentIndex(variant.layout);
    Ui(form1).TrackBar3()->setValue(variant.width);
    Ui(form1).TrackBar4()->setValue(variant.height);
    FontSpec term = form1.TermFont();
    term.PointSize = variant.termSize;
    term.StyleBits = quint8(variant.termStyle);
    term.Color = variant.captionColor;
    form1.SetTermFont(term);
    FontSpec transl = form1.TranslFont();
    transl.PointSize = variant.translSize;
    transl.StyleBits = quint8(variant.translStyle);
    transl.Color = variant.captionColor;
    form1.SetTranslFont(transl);
    trainer.Card().SetCardColor(variant.cardColor);
    if (variant.english)
        form1.LangEn();
    else
        form1.LangRu();
}

} // namespace

class SoakTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void heapStaysFlatOverManyTicks();

private:
    QTemporaryDir m_home;
    QTemporaryDir m_dir;
};

void SoakTest::initTestCase()
{
    QVERIFY(m_home.isValid() && m_dir.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qunsetenv("DISPLAY");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    QStringList lines;
    for (int i = 0; i < EntryCount; ++i) {
        // Some entries without a translation, some empty, some long enough to wrap.
        if (i % 97 == 0)
            lines << QString();
        else if (i % 13 == 0)
            lines << QStringLiteral("lonely term %1").arg(i);
        else
            lines << QStringLiteral("term %1 %2#перевод %1 %3")
                         .arg(i)
                         .arg(QString(i % 50, QLatin1Char('a')))
                         .arg(QString(i % 40, QChar(0x044F)));
    }
    WriteWordFile(m_dir.filePath(QStringLiteral("kwords.rtf")), lines);
}

void SoakTest::heapStaysFlatOverManyTicks()
{
    TForm1::SetProgramDirOverride(m_dir.path());
    auto trainer = std::make_unique<Trainer>();
    TForm1 *form1 = &trainer->SettingsWindow();
    TForm2 *card = &trainer->Card();
    card->Timer1->stop();
    card->show();
    form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(card));

    qint64 warmHeap = 0;
    QElapsedTimer clock;
    clock.start();
    for (int tick = 0; tick < TotalTicks; ++tick) {
        if (tick % TicksPerVariant == 0)
            Apply(*trainer, Variants[(tick / TicksPerVariant) % std::size(Variants)]);
        // The buttons, now and then, and a Hide (with its saves) and a Restore.
        switch (tick % 997) {
        case 100:
            card->PDJButton1Click();
            break;
        case 200:
            card->PDJButton2Click();
            break;
        case 300:
            card->PDJButton7Click();   // pause ...
            break;
        case 310:
            card->PDJButton7Click();   // ... and play
            break;
        case 400:
            if (tick % (997 * 5) == 400) {
                form1->HideItemClick();
                form1->RestoreItemClick();
            }
            break;
        default:
            card->onTimer();
            break;
        }
        // The card is painted and the posted events are handled, as the event loop would.
        QCoreApplication::processEvents();
        if (tick + 1 == WarmUpTicks) {
            QCoreApplication::processEvents();
            warmHeap = HeapInUse();
        }
    }
    QCoreApplication::processEvents();
    const qint64 endHeap = HeapInUse();
    const qint64 totalMs = clock.elapsed();

    qInfo("%d ticks in %lld ms (%.3f ms a tick); heap after the warm-up %lld KiB, at the end "
          "%lld KiB (%+lld bytes)",
          TotalTicks, totalMs, double(totalMs) / TotalTicks, warmHeap / 1024, endHeap / 1024,
          endHeap - warmHeap);
    QVERIFY2(endHeap - warmHeap < 1024 * 1024, "the heap grows with the ticks");
    QVERIFY(card->Engine().FirstTickDone());
    QVERIFY(!form1->WordsPending());

    card->Timer1->stop();
    trainer.reset();
    TForm1::SetProgramDirOverride(QString());
}

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
