// Between ticks the program does nothing: after start-up no timer but the card's own
// fires, and none at all while the card is paused or snoozed, also after the word editor had the
// focus (its text cursor blinks only while it can be seen).
#include "PDJButton.h"
#include "SettingsControls.h"
#include "TrayFixture.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Counts the timer events of every object of the application's thread.
class TimerEventCounter : public QObject
{
public:
    TimerEventCounter() { qApp->installEventFilter(this); }
    ~TimerEventCounter() override { qApp->removeEventFilter(this); }

    QMap<QString, int> Fired() const { return m_fired; }
    void Clear() { m_fired.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            QString name = QString::fromLatin1(watched->metaObject()->className());
            if (!watched->objectName().isEmpty())
                name += QLatin1Char(' ') + watched->objectName();
            if (watched->parent())
                name += QStringLiteral(" in ") + QString::fromLatin1(watched->parent()->metaObject()->className());
            ++m_fired[name];
        }
        return false;
    }

private:
    QMap<QString, int> m_fired;
};

QString Describe(const QMap<QString, int> &fired)
{
    QStringList parts;
    for (auto it = fired.cbegin(); it != fired.cend(); ++it)
        parts << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    return parts.join(QStringLiteral(", "));
}

} // namespace

class IdleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void onlyTheCardTimerFires();
    void pausedCardFiresNothing();
    void snoozedCardFiresNothing();
    void hiddenEditorDoesNotBlink();

private:
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Trainer> m_trainer;
    TForm1 *m_form1 = nullptr;
    TForm2 *m_card = nullptr;
};

void IdleTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    InstallTrayInHome(m_home);
}

// Started as the program starts: both windows shown, the card's timer running; the
// first tick has run.
void IdleTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile words(m_dir->filePath(QStringLiteral("kwords.rtf")));
    QVERIFY(words.open(QIODevice::WriteOnly));
    words.write("{\\rtf1 cat#dog\\par bird#fish\\par}");
    words.close();
    TForm1::SetProgramDirOverride(m_dir->path());
    m_trainer = std::make_unique<Trainer>();
    m_form1 = &m_trainer->SettingsWindow();
    m_card = &m_trainer->Card();
    m_card->show();
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form1));
    QTRY_VERIFY_WITH_TIMEOUT(m_card->Engine().FirstTickDone(), 3000);
    QVERIFY(!m_form1->WordsPending());
}

void IdleTest::cleanup()
{
    m_trainer.reset();
    m_form1 = nullptr;
    m_card = nullptr;
    TForm1::SetProgramDirOverride(QString());
}

void IdleTest::onlyTheCardTimerFires()
{
    // One-second phases: the card ticks twice or thrice in the spell.
    QCOMPARE(m_card->Timer1->interval(), 1000);
    TimerEventCounter counter;
    QTest::qWait(2500);
    const QMap<QString, int> fired = counter.Fired();
    QVERIFY2(fired.size() == 1, qPrintable(Describe(fired)));
    QVERIFY2(fired.firstKey() == QStringLiteral("QTimer Timer1 in TForm2"), qPrintable(Describe(fired)));
    QVERIFY(fired.first() >= 2 && fired.first() <= 3);
}

void IdleTest::pausedCardFiresNothing()
{
    QTest::mouseClick(m_card->PDJButton7, Qt::LeftButton);
    QVERIFY(m_card->Engine().Paused());
    QVERIFY(!m_card->Timer1->isActive());
    TimerEventCounter counter;
    QTest::qWait(2000);
    QVERIFY2(counter.Fired().isEmpty(), qPrintable(Describe(counter.Fired())));
}

// Snoozed from the tray: one timer waits for the end of the snooze, and does not fire
// on the way.
void IdleTest::snoozedCardFiresNothing()
{
    Ui(*m_form1).SnoozeItem15()->trigger();
    QVERIFY(m_trainer->Snoozed());
    QVERIFY(!m_card->isVisible());
    QVERIFY(!m_card->Timer1->isActive());
    TimerEventCounter counter;
    QTest::qWait(2000);
    QVERIFY2(counter.Fired().isEmpty(), qPrintable(Describe(counter.Fired())));
}

void IdleTest::hiddenEditorDoesNotBlink()
{
    QTest::mouseClick(m_card->PDJButton7, Qt::LeftButton);
    TimerEventCounter counter;
    m_form1->RestoreItemClick();
    Ui(*m_form1).PageControl1()->setCurrentWidget(Ui(*m_form1).TabSheet2());
    QVERIFY(QTest::qWaitForWindowExposed(m_form1));
    // The offscreen platform does not activate a window shown again by itself.
    QApplication::setActiveWindow(m_form1);
    QTRY_VERIFY(m_form1->isActiveWindow());
    Ui(*m_form1).RichEdit1()->setFocus();
    QTest::keyClicks(Ui(*m_form1).RichEdit1(), QStringLiteral("typed"));
    // Seen, the editor's cursor blinks: the counter sees its timer.
    QTRY_VERIFY_WITH_TIMEOUT(!counter.Fired().isEmpty(), 3000);

    QTest::mouseClick(Ui(*m_form1).PDJButton9(), Qt::LeftButton);   // Hide, from the editor's page
    QVERIFY(!m_form1->isVisible());
    QTest::qWait(200);   // whatever was already due
    counter.Clear();
    QTest::qWait(2000);
    QVERIFY2(counter.Fired().isEmpty(), qPrintable(Describe(counter.Fired())));
}

QTEST_MAIN(IdleTest)
#include "tst_idle.moc"
