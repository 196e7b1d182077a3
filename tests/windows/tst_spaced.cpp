// The spaced order in the windows: the log read at start-up, the card's picks and its
// grading buttons, the settings of the "more" page, the progress page.
#define QTEST_QPA_MOUSE_HANDLING

#include "Dialogs.h"
#include "ErrorBox.h"
#include "SpacedReviews.h"
#include "TrayFixture.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit1Progress.h"
#include "Unit2.h"
#include "Unit2Grades.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr qint64 Day = 86400;
const qint64 Now = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

QByteArray Moment(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toLatin1();
}

// Three entries; "c#3" reviewed long ago and due, "b#2" reviewed today; a torn line.
const QByteArray Words = "{\\rtf1 a#1\\par b#2\\par c#3\\par}";
QByteArray Log()
{
    return Moment(Now - 60 * Day) + "\t3\tc#3\n" + Moment(Now - 3600) + "\t3\tb#2\n" + "2026-12-1";
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QList<QByteArray> LogLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

class SpacedTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void picksAndGradingButtons();
    void otherOrdersShowNoButtons();
    void failedAppendIsShownOnceAndTheCardMovesOn();
    void unreadableLogSaysSoOnlyInTheSpacedOrder_data();
    void unreadableLogSaysSoOnlyInTheSpacedOrder();
    void settingsOfTheMorePage();
    void stepsDayAndLimitOfTheMorePage();
    void neverGradedWalksOnAfterARestart();
    void firstCardWaitsForTheLog();
    void progressPageBuiltWhenFirstShown();

private:
    // Both windows over a folder with the list, the log and the settings; the log read.
    enum class LogFile { Written, None, Folder };
    void Open(const QByteArray &ini, LogFile log = LogFile::Written);
    // The program started over the folder as it is (Open's folder).
    void Start();
    QString LogPath() const { return m_dir->filePath(QStringLiteral("kreviews.tsv")); }
    void Tick() { m_card->onTimer(); }

    QTemporaryDir m_home;
    QStringList m_errors;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Trainer> m_trainer;
    TForm1 *m_form = nullptr;
    TForm2 *m_card = nullptr;
};

void SpacedTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    InstallTrayInHome(m_home);
    SetErrorBoxSink([this](const QString &message) { m_errors << message; });
}

void SpacedTest::init()
{
    m_errors.clear();
}

void SpacedTest::cleanup()
{
    m_trainer.reset();
    TForm1::SetProgramDirOverride(QString());
    m_dir.reset();
}

void SpacedTest::Open(const QByteArray &ini, LogFile log)
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    Write(m_dir->filePath(QStringLiteral("kwords.rtf")), Words);
    Write(m_dir->filePath(QStringLiteral("kmnt.ini")), ini);
    if (log == LogFile::Written)
        Write(LogPath(), Log());
    if (log == LogFile::Folder)
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kreviews.tsv")));
    TForm1::SetProgramDirOverride(m_dir->path());
    Start();
    m_trainer->Reviews().WaitForReading();
    QVERIFY(m_trainer->Reviews().Order().Ready());
}

void SpacedTest::Start()
{
    m_trainer.reset();
    m_trainer = std::make_unique<Trainer>();
    m_form = &m_trainer->SettingsWindow();
    m_card = &m_trainer->Card();
    m_card->Timer1->stop();
    m_trainer->Reviews().SetClock([] { return Now; });
}

void SpacedTest::picksAndGradingButtons()
{
    Open("[Combos]\nComb1=2\nComb3=3\n[Forma]\nLng=1\n[var]\nTekStr=2\n");
    QCOMPARE(m_trainer->Reviews().LogPath(), LogPath());
    QCOMPARE(m_trainer->Reviews().Order().BadLines(), 1);

    // The pick, not the stored position: "c#3" is due.
    Tick();
    QCOMPARE(m_card->Label1->text(), QStringLiteral("c"));
    QVERIFY(!m_card->KnewButton->isVisibleTo(m_card));
    Tick();
    QCOMPARE(m_card->Label1->text(), QStringLiteral("c\n3"));
    QVERIFY(m_card->KnewButton->isVisibleTo(m_card));
    QVERIFY(m_card->ForgotButton->isVisibleTo(m_card));
    QCOMPARE(m_card->KnewButton->accessibleName(), QStringLiteral("Knew"));
    QCOMPARE(m_card->ForgotButton->accessibleName(), QStringLiteral("Forgot"));
    QVERIFY(!m_card->KnewButton->toolTip().isEmpty());
    QCOMPARE(m_card->KnewButton->focusPolicy(), Qt::NoFocus);

    m_card->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_card));
    const QPoint place = m_card->pos();
    QTest::mouseClick(m_card->KnewButton, Qt::LeftButton);
    // One line appended, for the entry on the card, in place of the torn one, and the
    // card moved on at once to "b#2": reviewed for the first time an hour ago, its
    // learning step of 10 minutes has passed, and it comes before the new entry "a#1".
    const QList<QByteArray> lines = LogLines(LogPath());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(2), Moment(Now) + "\t3\tc#3");
    QCOMPARE(m_card->Label1->text(), QStringLiteral("b"));
    QVERIFY(!m_card->KnewButton->isVisibleTo(m_card));
    QCOMPARE(m_card->pos(), place);   // not a drag
    QVERIFY(m_card->Dragging == false);
    QCOMPARE(m_trainer->Reviews().Order().Picker().Memories().value(QStringLiteral("c#3")).reviews, 2u);

    // Forgot, in Russian.
    m_form->LangRu();
    Tick();
    QCOMPARE(m_card->ForgotButton->accessibleName(), QStringLiteral("Не знал"));
    QCOMPARE(m_card->KnewButton->accessibleName(), QStringLiteral("Знал"));
    QTest::mouseClick(m_card->ForgotButton, Qt::LeftButton);
    QCOMPARE(LogLines(LogPath()).size(), 4);
    QCOMPARE(LogLines(LogPath()).at(3), Moment(Now) + "\t1\tb#2");
    QVERIFY(m_errors.isEmpty());

    // Back: the entry shown before, "b#2", then "c#3".
    m_trainer->Card().PDJButton2Click();
    QCOMPARE(m_card->Label1->text(), QStringLiteral("b"));
    m_trainer->Card().PDJButton2Click();
    QCOMPARE(m_card->Label1->text(), QStringLiteral("c"));
}

void SpacedTest::otherOrdersShowNoButtons()
{
    Open("[Combos]\nComb3=0\n[var]\nTekStr=2\n");
    Tick();
    Tick();
    QVERIFY(!m_card->KnewButton->isVisibleTo(m_card));
    // The stored position, in list order, as always.
    QCOMPARE(m_trainer->Engine().OnCardIndex(), 1);
    // Choosing the spaced order: the next first phase is the pick.
    auto *order = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    QVERIFY(order);
    QCOMPARE(order->count(), 4);
    order->setCurrentIndex(3);
    m_form->ComboBox3Change();
    Tick();
    QCOMPARE(m_trainer->Engine().OnCardIndex(), 2);
    Tick();
    QVERIFY(m_card->KnewButton->isVisibleTo(m_card));
    // And back: the buttons go at once.
    order->setCurrentIndex(0);
    m_form->ComboBox3Change();
    QVERIFY(!m_card->KnewButton->isVisibleTo(m_card));
    QVERIFY(!QFile::exists(LogPath()) || LogLines(LogPath()).size() == 3);
}

void SpacedTest::failedAppendIsShownOnceAndTheCardMovesOn()
{
    Open("[Combos]\nComb3=3\n", LogFile::None);
    // The log cannot be written: a folder where it would be.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kreviews.tsv")));
    SpacedReviews &reviews = m_trainer->Reviews();
    CardEngine &engine = m_trainer->Engine();
    Tick();
    for (int i = 0; i < 2; ++i) {
        Tick();   // the answer
        const int graded = engine.OnCardIndex();
        RunReportingErrors([&] { reviews.Grade(engine, 3); });
        QVERIFY(!engine.AnswerShowing());
        QVERIFY(engine.OnCardIndex() != graded);
    }
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.at(0).startsWith(QStringLiteral("Unable to write to ")), qPrintable(m_errors.at(0)));
    // Both reviews count in the memories all the same.
    QCOMPARE(reviews.Order().Recent().size(), size_t(2));
    // They wait beside the log, and Exit says so, once.
    QCOMPARE(LogLines(LogPath() + QStringLiteral(".unwritten")).size(), 2);
    Dialogs::SetScripted(true);
    m_form->FileExitItem1Click();
    const QStringList told = Dialogs::TakeInformed();
    Dialogs::SetScripted(false);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.at(0).contains(QStringLiteral(": 2 (")), qPrintable(told.at(0)));
    QVERIFY2(told.at(0).contains(QDir::toNativeSeparators(LogPath() + QStringLiteral(".unwritten"))),
             qPrintable(told.at(0)));
    QVERIFY(reviews.EndNotice(false).isEmpty());
}

void SpacedTest::unreadableLogSaysSoOnlyInTheSpacedOrder_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("one by one") << 0;
    QTest::newRow("by algorithm") << 2;
    QTest::newRow("spaced") << 3;
}

void SpacedTest::unreadableLogSaysSoOnlyInTheSpacedOrder()
{
    QFETCH(int, order);
    Open("[Combos]\nComb3=" + QByteArray::number(order) + "\n", LogFile::Folder);
    Tick();
    Tick();
    if (order != 3) {
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
        QVERIFY(!m_card->KnewButton->isVisibleTo(m_card));
        return;
    }
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.at(0).startsWith(QStringLiteral("Cannot open file ")), qPrintable(m_errors.at(0)));
    // The order goes on from an empty log: every entry new, in list order.
    QCOMPARE(m_trainer->Engine().OnCardIndex(), 0);
}

void SpacedTest::settingsOfTheMorePage()
{
    Open("[Extra]\nNewPerDay=0\nRetention=95\n");
    auto *perDay = m_form->findChild<QSpinBox *>(QStringLiteral("SpinEdit2"));
    auto *retention = m_form->findChild<QDoubleSpinBox *>(QStringLiteral("SpinEdit3"));
    QVERIFY(perDay && retention);
    QCOMPARE(perDay->value(), 0);
    QCOMPARE(retention->value(), 0.95);
    QCOMPARE(m_form->StoredValue(SettingKey::Retention), std::optional<qint32>(95));
    QVERIFY(!perDay->accessibleName().isEmpty());
    // No new entries a day: only the due one, then the rounds of those shown.
    m_form->ApplyStoredValue(SettingKey::Order, 3);
    m_trainer->Engine().ResetPosition();
    QList<int> shown;
    for (int i = 0; i < 3; ++i) {
        Tick();
        shown << m_trainer->Engine().OnCardIndex();
        Tick();
    }
    QVERIFY2(!shown.contains(0), "a new entry came with none allowed a day");
    // Out of range values are clamped.
    m_form->ApplyStoredValue(SettingKey::NewPerDay, 500);
    m_form->ApplyStoredValue(SettingKey::Retention, 50);
    QCOMPARE(perDay->value(), 200);
    QCOMPARE(retention->value(), 0.70);
}

void SpacedTest::stepsDayAndLimitOfTheMorePage()
{
    // Steps that are no steps read as the default; hours beyond the day are clamped.
    Open("[Extra]\nLearnSteps=30s, 2M\nRelearnSteps=soon\nDayStarts=30\nReviewsPerDay=50\n");
    auto *steps = m_form->findChild<QLineEdit *>(QStringLiteral("StepsEdit"));
    auto *relearn = m_form->findChild<QLineEdit *>(QStringLiteral("RelearnEdit"));
    auto *dayStart = m_form->findChild<QSpinBox *>(QStringLiteral("DayStartEdit"));
    auto *reviews = m_form->findChild<QSpinBox *>(QStringLiteral("ReviewsEdit"));
    QVERIFY(steps && relearn && dayStart && reviews);
    QCOMPARE(steps->text(), QStringLiteral("30s 2m"));
    QCOMPARE(relearn->text(), QStringLiteral("10m"));
    QCOMPARE(dayStart->value(), 23);
    QCOMPARE(reviews->value(), 50);
    QCOMPARE(m_trainer->Reviews().Steps().learn, (std::vector<qint32>{30, 120}));
    QCOMPARE(m_trainer->Reviews().Steps().relearn, (std::vector<qint32>{600}));
    // Typed over by the user: what is not steps yet counts as the default until it is.
    steps->setText(QStringLiteral("5"));
    QCOMPARE(m_trainer->Reviews().Steps().learn, (std::vector<qint32>{60, 600}));
    QCOMPARE(m_form->StoredText(SettingKey::LearnSteps), QStringLiteral("1m 10m"));
    steps->setText(QStringLiteral("5s"));
    QCOMPARE(m_form->StoredText(SettingKey::LearnSteps), QStringLiteral("5s"));
    QCOMPARE(m_form->StoredValue(SettingKey::DayStarts), std::optional<qint32>(23));
    QCOMPARE(m_form->StoredValue(SettingKey::ReviewsPerDay), std::optional<qint32>(50));
    // The order counts its days from the hour chosen.
    m_form->ApplyStoredValue(SettingKey::Order, 3);
    m_form->ApplyStoredValue(SettingKey::DayStarts, 6);
    Tick();
    QCOMPARE(m_trainer->Reviews().Order().Calendar().DayStartHour(), 6);
    QVERIFY(!dayStart->accessibleName().isEmpty() && !reviews->accessibleName().isEmpty());
    QVERIFY(!steps->accessibleName().isEmpty() && !relearn->accessibleName().isEmpty());
}

void SpacedTest::neverGradedWalksOnAfterARestart()
{
    // No log: three new entries, none ever graded.
    Open("[Combos]\nComb3=3\n", LogFile::None);
    QList<int> shown;
    for (int run = 0; run < 3; ++run) {
        for (int card = 0; card < 2; ++card) {
            Tick();
            shown << m_trainer->Engine().OnCardIndex();
            Tick();
        }
        // What the program saves when it ends.
        m_form->saveIni();
        Start();
        m_trainer->Reviews().WaitForReading();
    }
    QCOMPARE(shown, (QList<int>{0, 1, 2, 0, 1, 2}));
}

void SpacedTest::firstCardWaitsForTheLog()
{
    // A log of 60,000 reviews, most of entries no longer in the list: read before the
    // first card, which is the due "c#3" and not the stored position.
    QByteArray log;
    for (int i = 0; i < 60000; ++i)
        log += Moment(Now - 90 * Day + i) + "\t3\tgone " + QByteArray::number(i % 5000) + "\n";
    log += Moment(Now - 60 * Day) + "\t3\tc#3\n";
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    Write(m_dir->filePath(QStringLiteral("kwords.rtf")), Words);
    Write(m_dir->filePath(QStringLiteral("kmnt.ini")), "[Combos]\nComb3=3\n[var]\nTekStr=1\n");
    Write(LogPath(), log);
    TForm1::SetProgramDirOverride(m_dir->path());
    Start();
    Tick();
    QVERIFY(m_trainer->Reviews().Order().Ready());
    QCOMPARE(m_trainer->Engine().OnCardIndex(), 2);
}

void SpacedTest::progressPageBuiltWhenFirstShown()
{
    Open("[Forma]\nLng=1\n");
    Tick();   // the list's first load
    auto *pages = m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    QVERIFY(pages);
    QWidget *page = m_form->findChild<QWidget *>(QStringLiteral("TabSheet5"));
    QVERIFY(page);
    QCOMPARE(pages->indexOf(page), pages->indexOf(m_form->findChild<QWidget *>(QStringLiteral("TabSheet4"))) + 1);
    QCOMPARE(pages->tabText(pages->indexOf(page)), QStringLiteral("Progress"));
    QVERIFY(!page->findChild<ProgressView *>());

    pages->setCurrentWidget(page);
    auto *view = page->findChild<ProgressView *>();
    QVERIFY(view);
    const ProgressFigures &figures = view->Figures();
    QCOMPARE(figures.newEntries, 1);
    QCOMPARE(figures.learningEntries, 2);
    QCOMPARE(figures.reviews, 1);   // the one within thirty days
    QCOMPARE(figures.badLines, 1);
    QCOMPARE(view->accessibleName(), QStringLiteral("Progress"));
    QVERIFY2(view->accessibleDescription().contains(QStringLiteral("Lines of the review log that could not be read: 1")),
             qPrintable(view->accessibleDescription()));

    // A grade while the page shows counts at once: "a#1" is no longer new.
    m_form->ApplyStoredValue(SettingKey::Order, 3);
    Tick();
    m_trainer->Reviews().Grade(m_trainer->Engine(), 1);
    QCOMPARE(view->Figures().reviews, 2);

    m_form->LangRu();
    QCOMPARE(pages->tabText(pages->indexOf(page)), QStringLiteral("Прогресс"));
    QCOMPARE(page->accessibleName(), QStringLiteral("Прогресс"));
    QVERIFY2(view->accessibleDescription().contains(QStringLiteral("Новые: 0   Учу: 3")),
             qPrintable(view->accessibleDescription()));
}

QTEST_MAIN(SpacedTest)
#include "tst_spaced.moc"
