// The progress page against a hand-made log: the share of "knew" among due reviews
// beside the desired retention, first and early reviews apart, the reviews a day
// expected at the compared retentions, in both languages. (Whether the tab captions
// read whole is seen on the real window: e2e test_progress_page.py; the offscreen
// platform's fonts are narrower.)

#include "ErrorBox.h"
#include "SettingsKeys.h"
#include "SpacedReviews.h"
#include "TrayFixture.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit1Progress.h"
#include "Unit2.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr qint64 Day = 86400;
const qint64 Now = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

QByteArray Line(qint64 daysAgo, int grade, const char *entry, qint64 minutes = 0)
{
    const qint64 moment = Now - daysAgo * Day + minutes * 60;
    return QDateTime::fromSecsSinceEpoch(moment, Qt::UTC).toString(Qt::ISODate).toLatin1() + '\t'
        + QByteArray::number(grade) + '\t' + entry + '\n';
}

const QByteArray Words = "{\\rtf1 a#1\\par b#2\\par c#3\\par d#4\\par e#5\\par f#6\\par}";

// Worked out by hand (first "knew": 2.3 days of stability, a 2-day interval at 0.90;
// after a due "knew" two days on: 11 days; first "forgot": a day):
//   a: first, due on day 2 (knew), due 16 days later (forgot)
//   b: first (forgot), due the next day (knew), a minute later: early (knew)
//   c: first;  d: first, due two days on (knew);  e: first (forgot);  f: never
// Due 4, knew 3: 75 %. First 5, knew 3: 60 %. Early 1, knew 1. None known.
QByteArray Log()
{
    return Line(20, 3, "a#1") + Line(18, 3, "a#1") + Line(6, 3, "d#4") + Line(5, 1, "b#2") + Line(4, 3, "d#4")
        + Line(4, 3, "b#2") + Line(4, 3, "b#2", 1) + Line(3, 3, "c#3") + Line(3, 1, "e#5") + Line(2, 1, "a#1");
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The averages of the expected reviews a day, by retention in per cent, from the line
// that lists them; the chosen one's per cent.
QMap<int, double> Expected(const QString &line, int *chosen)
{
    QMap<int, double> averages;
    static const QRegularExpression item(QStringLiteral("(\\d+)%: (\\d+\\.\\d)( \\(\\S+\\))?"));
    for (auto match = item.globalMatch(line); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        averages.insert(m.captured(1).toInt(), m.captured(2).toDouble());
        if (!m.captured(3).isEmpty())
            *chosen = m.captured(1).toInt();
    }
    return averages;
}

} // namespace

class ProgressPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void dueReviewsApartInBothLanguages_data();
    void dueReviewsApartInBothLanguages();

private:
    void Open(const QByteArray &ini);
    ProgressView *ShowPage();

    QTemporaryDir m_home;
    QStringList m_errors;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Trainer> m_trainer;
    TForm1 *m_form = nullptr;
};

void ProgressPageTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    InstallTrayInHome(m_home);
    SetErrorBoxSink([this](const QString &message) { m_errors << message; });
}

void ProgressPageTest::cleanup()
{
    m_trainer.reset();
    TForm1::SetProgramDirOverride(QString());
    m_dir.reset();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

void ProgressPageTest::Open(const QByteArray &ini)
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    Write(m_dir->filePath(QStringLiteral("kwords.rtf")), Words);
    Write(m_dir->filePath(QStringLiteral("kmnt.ini")), ini);
    Write(m_dir->filePath(QStringLiteral("kreviews.tsv")), Log());
    TForm1::SetProgramDirOverride(m_dir->path());
    m_trainer = std::make_unique<Trainer>();
    m_form = &m_trainer->SettingsWindow();
    m_trainer->Card().Timer1->stop();
    m_trainer->Reviews().SetClock([] { return Now; });
    m_trainer->Reviews().WaitForReading();
    QVERIFY(m_trainer->Reviews().Order().Ready());
    m_trainer->Card().onTimer();   // the list's first load
}

ProgressView *ProgressPageTest::ShowPage()
{
    auto *pages = m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    QWidget *page = m_form->findChild<QWidget *>(QStringLiteral("TabSheet5"));
    if (!pages || !page)
        return nullptr;
    pages->setCurrentWidget(page);
    return page->findChild<ProgressView *>();
}

void ProgressPageTest::dueReviewsApartInBothLanguages_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("English") << QByteArray("[Forma]\nLng=1\n")
                             << QStringList{QStringLiteral("New: 1   Learning: 5   Known: 0"),
                                            QStringLiteral("Knew when due: 75% of 4 (desired 90%)"),
                                            QStringLiteral("First reviews: 5, knew 60%    Early: 1, knew 100%"),
                                            QStringLiteral("Expected reviews a day over 30 days at:")};
    QTest::newRow("Russian") << QByteArray("[Forma]\nLng=0\n")
                             << QStringList{QStringLiteral("Новые: 1   Учу: 5   Знаю: 0"),
                                            QStringLiteral("Знал в срок: 75% из 4 (цель 90%)"),
                                            QStringLiteral("Первые показы: 5, знал 60%    Досрочные: 1, знал 100%"),
                                            QStringLiteral("Ожидается повторений в день (30 дней) при цели:")};
}

void ProgressPageTest::dueReviewsApartInBothLanguages()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, lines);

    Open(ini);
    ProgressView *view = ShowPage();
    QVERIFY(view);
    // Counted off the window thread; shown when it comes.
    QTRY_VERIFY(view->Outlook());
    const QStringList summary = view->accessibleDescription().split(QLatin1Char('\n'));
    for (const QString &line : lines)
        QVERIFY2(summary.contains(line), qPrintable(summary.join(QLatin1Char('\n'))));

    // The compared retentions, the chosen one marked; more to remember costs more.
    const int outlookTitle = int(summary.indexOf(lines.last()));
    int chosen = 0;
    QMap<int, double> averages = Expected(summary.value(outlookTitle + 1), &chosen);
    QCOMPARE(averages.keys(), (QList<int>{80, 85, 90, 95}));
    QCOMPARE(chosen, 90);
    QVERIFY(averages[80] < averages[90] && averages[90] < averages[95]);

    // Another desired retention: counted again with it.
    m_form->ApplyStoredValue(SettingKey::Retention, 85);
    m_form->RefreshProgress();
    QTRY_VERIFY(view->Outlook() && view->Outlook()->chosen == 0.85);
    const QStringList again = view->accessibleDescription().split(QLatin1Char('\n'));
    averages = Expected(again.value(outlookTitle + 1), &chosen);
    QCOMPARE(averages.keys(), (QList<int>{80, 85, 95}));
    QCOMPARE(chosen, 85);
}

QTEST_MAIN(ProgressPageTest)
#include "tst_progress.moc"
