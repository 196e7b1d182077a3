// A word list of 200,000 entries through the real windows: the first load keeps pace
// with a bare editor taking the same text, a tick costs what it costs with ten entries,
// and typing and saving stay quick. Times are the best of a few runs, so that a busy
// machine does not fail the test; the figures are printed for the record.
#include "SettingsControls.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WordFileLines.h"
#include "WordListFile.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int LargeCount = 200000;

QString Entry(int index)
{
    return QStringLiteral("term%1 word#перевод %1 слово").arg(index);
}

QStringList Entries(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(Entry(i));
    return lines;
}

// Milliseconds (fractional) of the fastest of `runs` runs; `prepare` runs untimed first.
double BestOf(int runs, const std::function<void()> &prepare, const std::function<void()> &timed)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        timed();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Both windows over a folder of their own, ticking only when asked.
struct Windows
{
    explicit Windows(const QString &dir)
    {
        TForm1::SetProgramDirOverride(dir);
        trainer = std::make_unique<Trainer>();
        form1 = &trainer->SettingsWindow();
        card = &trainer->Card();
        card->Timer1->stop();
    }
    ~Windows()
    {
        trainer.reset();
        TForm1::SetProgramDirOverride(QString());
    }
    std::unique_ptr<Trainer> trainer;
    TForm1 *form1 = nullptr;
    TForm2 *card = nullptr;
};

} // namespace

class LargeListTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstLoadKeepsPaceWithPlainEditor();
    void tickCostDoesNotGrowWithTheList();
    void typingAndSavingStayQuick();

private:
    // Ticks per millisecond of the fastest of three batches, the list loaded from `dir`.
    double TickMs(const QString &dir);

    QTemporaryDir m_home;
    QTemporaryDir m_large;   // kwords.rtf with LargeCount entries
    QTemporaryDir m_small;   // kwords.rtf with 10 entries
    QString m_text;          // the large list as one text
};

void LargeListTest::initTestCase()
{
    QVERIFY(m_home.isValid() && m_large.isValid() && m_small.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qunsetenv("DISPLAY");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    const QStringList lines = Entries(LargeCount);
    WriteWordFile(m_large.filePath(QStringLiteral("kwords.rtf")), lines);
    WriteWordFile(m_small.filePath(QStringLiteral("kwords.rtf")), Entries(10));
    m_text = lines.join(QLatin1Char('\n'));
}

void LargeListTest::firstLoadKeepsPaceWithPlainEditor()
{
    const QString path = m_large.filePath(QStringLiteral("kwords.rtf"));
    double readMs = std::numeric_limits<double>::max();
    double bareMs = readMs;
    double loadMs = readMs;
    std::unique_ptr<Windows> windows;
    // Taken in turns, so that a busy spell of the machine weighs on each alike.
    for (int run = 0; run < 5; ++run) {
        windows.reset();
        readMs = std::min(readMs, BestOf(1, [] {}, [&] { QCOMPARE(ReadWordFile(path).size(), LargeCount); }));
        auto bare = std::make_unique<QPlainTextEdit>();
        bareMs = std::min(bareMs, BestOf(1, [] {}, [&] { bare->setPlainText(m_text); }));
        bare.reset();
        windows = std::make_unique<Windows>(m_large.path());
        loadMs = std::min(loadMs, BestOf(1, [] {}, [&] { windows->form1->FirstLoad(); }));
    }

    qInfo("200,000 entries (%lld bytes of RTF): reading the RTF %.0f ms, a bare editor's "
          "setPlainText %.0f ms, the first load %.0f ms (%.2fx the bare editor + the reading)",
          QFileInfo(path).size(), readMs, bareMs, loadMs, loadMs / (bareMs + readMs));
    QVERIFY2(loadMs <= 1.5 * bareMs + readMs, "the first load is slow beside a bare editor");

    WordList &words = windows->form1->Words();
    QCOMPARE(words.Count(), LargeCount);
    QCOMPARE(words.Line(123456), Entry(123456));
    // Loading is not an edit the user could undo back to an empty list.
    QVERIFY(!Ui(*windows->form1).RichEdit1()->document()->isUndoAvailable());
}

double LargeListTest::TickMs(const QString &dir)
{
    Windows windows(dir);
    TForm2 &card = *windows.card;
    card.onTimer();   // the first tick: hides the settings window, loads the list
    const int count = windows.form1->Words().Count();
    constexpr int Ticks = 2000;
    // Far into the list, where a walk from its start would show.
    const double batchMs = BestOf(3, [&] { card.Engine().SetCurrentIndex(count - Ticks / 2 - 1); }, [&] {
        for (int tick = 0; tick < Ticks; ++tick)
            card.onTimer();
    });
    card.Timer1->stop();
    return batchMs / Ticks;
}

void LargeListTest::tickCostDoesNotGrowWithTheList()
{
    const double smallMs = TickMs(m_small.path());
    const double largeMs = TickMs(m_large.path());
    qInfo("one tick: %.4f ms with 10 entries, %.4f ms with 200,000", smallMs, largeMs);
    // A tick that walked the list would cost thousands of times more.
    QVERIFY2(largeMs < 2 * smallMs + 0.05, "a tick costs more with a long list");
}

void LargeListTest::typingAndSavingStayQuick()
{
    Windows windows(m_large.path());
    TForm1 &form1 = *windows.form1;
    form1.FirstLoad();
    form1.show();
    Ui(form1).PageControl1()->setCurrentWidget(Ui(form1).TabSheet2());
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    QPlainTextEdit &editor = *Ui(form1).RichEdit1();
    editor.setFocus();
    QTextCursor cursor(editor.document()->findBlockByNumber(LargeCount / 2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);

    QElapsedTimer timer;
    timer.start();
    QTest::keyClicks(&editor, QStringLiteral(" (typed)"));
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, QStringLiteral("new#word"));
    QCoreApplication::processEvents();
    const double typingMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    form1.Button1Click();
    const double saveMs = timer.nsecsElapsed() / 1e6;
    qInfo("typing 17 keys in the middle of 200,000 entries %.0f ms, saving them %.0f ms", typingMs, saveMs);
    QVERIFY2(typingMs < 1000, "typing in a long list is sluggish");
    QVERIFY2(saveMs < 3000, "saving a long list is slow");

    const QStringList saved = ReadWordFile(form1.WordFilePath());
    QCOMPARE(saved.size(), LargeCount + 1);
    QCOMPARE(saved.at(LargeCount / 2), Entry(LargeCount / 2) + QStringLiteral(" (typed)"));
    QCOMPARE(saved.at(LargeCount / 2 + 1), QStringLiteral("new#word"));
    QCOMPARE(saved.last(), Entry(LargeCount - 1));
}

QTEST_MAIN(LargeListTest)
#include "tst_large_list.moc"
