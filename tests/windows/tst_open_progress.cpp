// Open of a big list: after half a second a progress dialog with Cancel; Cancel, while
// the file is read or while the editor fills, leaves the editor as it was; to the end,
// every line arrives and the protected "#" is said once. A small list shows no dialog.
#include "Dialogs.h"
#include "SettingsFixture.h"
#include "Unit1.h"
#include "WordFileLoader.h"
#include "WordList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

class TestOpenProgress : public SettingsWindowFixture
{
    Q_OBJECT

private slots:
    void cancelLeavesTheEditorAsItWas_data();
    void cancelLeavesTheEditorAsItWas();
    void bigListArrivesWhole();
    void smallListShowsNoDialog();

private:
    // A spreadsheet of `rows` rows, every thousandth with a "#" in its term.
    void WriteBigList(int rows);

    // Opens the file; `watch` sees the dialog whenever it is on screen. The time from
    // the start to when the dialog was first seen, or -1.
    qint64 Open(const QString &name, const std::function<void(QProgressDialog &)> &watch);
};

namespace {

constexpr int kBigRows = 1000000;

QString Row(int i)
{
    return i % 1000 == 0 ? QStringLiteral("C#%1,си шарп %1").arg(i) : QStringLiteral("term%1,перевод %1").arg(i);
}

QString Line(int i)
{
    return i % 1000 == 0 ? QStringLiteral("C\uFF03%1#си шарп %1").arg(i) : QStringLiteral("term%1#перевод %1").arg(i);
}

} // namespace

void TestOpenProgress::WriteBigList(int rows)
{
    QString text;
    text.reserve(qsizetype(rows) * 24);
    for (int i = 0; i < rows; ++i) {
        text += Row(i);
        text += u'\n';
    }
    WriteBytes(QStringLiteral("big.csv"), text.toUtf8());
}

qint64 TestOpenProgress::Open(const QString &name, const std::function<void(QProgressDialog &)> &watch)
{
    QElapsedTimer timer;
    qint64 firstSeen = -1;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QProgressDialog *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            if (firstSeen < 0)
                firstSeen = timer.elapsed();
            watch(*dialog);
        }
    });
    Dialogs::SetNextOpenFile(FilePath(name));
    poll.start();
    timer.start();
    m_form->Button2Click();
    poll.stop();
    return firstSeen;
}

void TestOpenProgress::cancelLeavesTheEditorAsItWas_data()
{
    QTest::addColumn<int>("cancelAt");   // the dialog's value from which Cancel is clicked
    QTest::newRow("while reading") << 0;
    QTest::newRow("while the editor fills") << 501;
}

void TestOpenProgress::cancelLeavesTheEditorAsItWas()
{
    QFETCH(int, cancelAt);
    WriteBigList(kBigRows);
    const QStringList before = {QStringLiteral("old#старое"), QStringLiteral("kept#оставлено")};
    m_form->Words().SetLines(before);
    bool clicked = false;
    const qint64 shown = Open(QStringLiteral("big.csv"), [&](QProgressDialog &dialog) {
        if (!clicked && dialog.value() >= cancelAt) {
            clicked = true;
            auto *button = dialog.findChild<QPushButton *>();
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    QVERIFY(clicked);
    QVERIFY2(shown >= kLoadProgressDelayMs - 20, qPrintable(QString::number(shown)));
    QCOMPARE(m_form->Words().Lines(), before);
    QVERIFY(m_errors.isEmpty());
}

void TestOpenProgress::bigListArrivesWhole()
{
    WriteBigList(kBigRows);
    m_form->Words().SetLines({QStringLiteral("old#старое")});
    int highest = 0;
    const qint64 shown = Open(QStringLiteral("big.csv"), [&](QProgressDialog &dialog) {
        highest = std::max(highest, dialog.value());
    });
    QVERIFY(shown >= kLoadProgressDelayMs - 20);
    QVERIFY2(highest > 500, "the second half, filling the editor, showed too");
    WordList &words = m_form->Words();
    QCOMPARE(words.Count(), kBigRows);
    for (const int i : {0, 1, 999, 1000, kBigRows / 2, kBigRows - 1})
        QCOMPARE(words.Line(i), Line(i));
    QCOMPARE(Dialogs::TakeInformed(),
             QStringList{QStringLiteral("Знаков «#» внутри слов, записанных как «\uFF03» (на карточке он выглядит "
                                        "так же и не делит запись): 1000.")});
    // The load replaced the list: nothing of it to undo.
    QVERIFY(!words.Document().isUndoAvailable());
}

void TestOpenProgress::smallListShowsNoDialog()
{
    WriteBytes(QStringLiteral("small.csv"), "cat,кошка\ndog,собака\n");
    const qint64 shown = Open(QStringLiteral("small.csv"), [](QProgressDialog &) {});
    QCOMPARE(shown, -1);
    QCOMPARE(m_form->Words().Lines(), (QStringList{QStringLiteral("cat#кошка"), QStringLiteral("dog#собака")}));
}

QTEST_MAIN(TestOpenProgress)
#include "tst_open_progress.moc"
