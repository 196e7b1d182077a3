// The card stops and hides while nobody can be reading it (away, locked, full screen) or
// while the user snoozed it from the tray, and comes back on the entry it was on, from
// its first phase; the "more" page's controls hold when, and are stored in kmnt.ini.
#include "IniFile.h"
#include "PDJButton.h"
#include "PresenceMonitor.h"
#include "SettingsControls.h"
#include "SettingsFixture.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WordListFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// Driven by the test: reports what it is told, records the options it is given.
class FakePresenceMonitor : public PresenceMonitor
{
public:
    // The starting state is only stored, with no signal sent. A test that starts as Locked thus
    // depends on the program asking Current() by itself, as no Changed will tell it.
    explicit FakePresenceMonitor(Presence start) : m_now(start) {}

    // Keeps the last set only, so a test reads here what the latest change of a control handed
    // over.
    void SetOptions(const PresenceOptions &options) override { m_options = options; }
    Presence Current() const override { return m_now; }

    // A repeated state is dropped, so Changed stands for a real change. The new state is stored
    // before the signal goes out, so that a slot asking Current() already gets it.
    void Report(Presence now)
    {
        if (now == m_now)
            return;
        m_now = now;
        emit Changed(now);
    }
    // Empty until SetOptions has been called, which tells "no options handed over" from options
    // that happen to equal the defaults. Check it before reading through the arrow.
    std::optional<PresenceOptions> Options() const { return m_options; }

private:
    Presence m_now;
    std::optional<PresenceOptions> m_options;
};

// In milliseconds, the unit of QTimer: 15 * Minute is 900000.
constexpr int Minute = 60 * 1000;

} // namespace

// Each test calls Create() itself, because kmnt.ini and the starting presence must be settled
// before the windows exist. From then on the test plays both outside parts: Ticks() stands for the
// card's timer and m_monitor->Report() for the system's news about the user. With the three words
// from init(), ticks 1 and 2 show the halves of "cat", 3 and 4 those of "dog", and 5 begins
// "bird".
class TestPresence : public SettingsFolderFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storedValues_data();
    void storedValues();
    void controlsReachTheMonitor();
    void cardStopsAndComesBack_data();
    void cardStopsAndComesBack();
    void usersPauseSurvives();
    void suspendedAtStartDelaysTheFirstTick();
    void snoozeItems();
    void snoozeEndsByItself();
    void snoozeEndingWhileAwayWaitsForTheUser();

private:
    void Create(Presence start = Presence::Present);
    void Ticks(int count);
    QString Caption() const { return m_card->Label1->text(); }
    QByteArray IniBytes() const { return ReadBytes(QStringLiteral("kmnt.ini")); }

    // Not owned: the object belongs to the windows made by CreateWindows. Null until Create()
    // runs, and set back to null before the base cleanup.
    FakePresenceMonitor *m_monitor = nullptr;
};

void TestPresence::init()
{
    SettingsFolderFixture::init();
    // Written before any window is made, so the first tick finds a list to load. Captions show the
    // first halves in capitals: "cat" reads CAT.
    WriteWordFile(FilePath(QStringLiteral("kwords.rtf")),
                  {QStringLiteral("cat#кошка"), QStringLiteral("dog#собака"), QStringLiteral("bird#птица")});
}

void TestPresence::cleanup()
{
    QCOMPARE(m_errors, QStringList());   // none of this is worth an error box
    m_monitor = nullptr;
    SettingsFolderFixture::cleanup();
}

// As the program starts, the card's timer left to the test.
void TestPresence::Create(Presence start)
{
    // The plain pointer is taken before the move, since the unique_ptr is null afterwards.
    auto monitor = std::make_unique<FakePresenceMonitor>(start);
    m_monitor = monitor.get();
    CreateWindows(std::move(monitor));
    m_trainer->Show();
}

// Runs the timer's handler directly, without waiting. A tick starts Timer1 again, so a timer
// stopped after Create() is active once Ticks() has run; that is why later checks can expect it
// running.
void TestPresence::Ticks(int count)
{
    for (int i = 0; i < count; ++i)
        m_card->onTimer();
}

void TestPresence::storedValues_data()
{
    QTest::addColumn<QByteArray>("stored");   // empty: no file at all
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("fullScreen");

    // Without a stored value the defaults hold: 5 minutes and both boxes checked. The rows below
    // differ from this one only where the file gives something usable.
    QTest::newRow("no file") << QByteArray() << 5 << true << true;
    QTest::newRow("no section") << QByteArray("[Forma]\nLng=2\n") << 5 << true << true;
    QTest::newRow("all off") << QByteArray("[Extra]\nAwayMinutes=0\nPauseLocked=0\nPauseFullScreen=0\n")
                             << 0 << false << false;
    // Section and key names are matched without regard to case.
    QTest::newRow("set") << QByteArray("[extra]\nawayminutes=30\npauselocked=1\npausefullscreen=0\n")
                         << 30 << true << false;
    // A leading $ marks a hexadecimal number: $0A gives 10.
    QTest::newRow("hexadecimal") << QByteArray("[Extra]\nAwayMinutes=$0A\n") << 10 << true << true;
    // Numbers outside 0 to 240 go to the nearer end, so 500 gives 240 and, in the next row, -3
    // gives 0. They do not fall back to the default 5.
    QTest::newRow("above the range") << QByteArray("[Extra]\nAwayMinutes=500\n") << 240 << true << true;
    QTest::newRow("below the range") << QByteArray("[Extra]\nAwayMinutes=-3\n") << 0 << true << true;
    // Text that is no whole number counts as missing: 7x gives the default 5, not 7, and the empty
    // and "on" values leave the boxes checked.
    QTest::newRow("bad values") << QByteArray("[Extra]\nAwayMinutes=7x\nPauseLocked=\nPauseFullScreen=on\n")
                                << 5 << true << true;
    QTest::newRow("other values turn boxes on")
        << QByteArray("[Extra]\nPauseLocked=7\nPauseFullScreen=-1\n") << 5 << true << true;
}

// Loaded into the controls and handed to the monitor; the save writes the controls.
void TestPresence::storedValues()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, minutes);
    QFETCH(bool, locked);
    QFETCH(bool, fullScreen);

    if (!stored.isEmpty()) {
        // The file object ends with this block, which flushes and closes it before Create() reads
        // the settings.
        QFile file(FilePath(QStringLiteral("kmnt.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    Create();
    m_card->Timer1->stop();
    QCOMPARE(Ui(*m_form).SpinEdit1()->value(), minutes);
    QCOMPARE(Ui(*m_form).TntCheckBox3()->isChecked(), locked);
    QCOMPARE(Ui(*m_form).TntCheckBox4()->isChecked(), fullScreen);
    // The options must have arrived before the lines below may read through the optional.
    QVERIFY(m_monitor->Options());
    QCOMPARE(m_monitor->Options()->awayMinutes, minutes);
    QCOMPARE(m_monitor->Options()->pauseLocked, locked);
    QCOMPARE(m_monitor->Options()->pauseFullScreen, fullScreen);

    // What is saved is the state of the controls, not the text that was read: a stored 500 comes
    // back as 240, and a missing file gets all three values.
    m_form->saveIni();
    const IniFile saved(FilePath(QStringLiteral("kmnt.ini")));
    QCOMPARE(saved.ReadString("Extra", "AwayMinutes"), QByteArray::number(minutes));
    QCOMPARE(saved.ReadString("Extra", "PauseLocked"), QByteArray(locked ? "1" : "0"));
    QCOMPARE(saved.ReadString("Extra", "PauseFullScreen"), QByteArray(fullScreen ? "1" : "0"));
}

void TestPresence::controlsReachTheMonitor()
{
    Create();
    m_card->Timer1->stop();
    // Passed on at once, without a save or a tick in between.
    Ui(*m_form).SpinEdit1()->setValue(42);
    QCOMPARE(m_monitor->Options()->awayMinutes, 42);
    // There is no file here, so both boxes start checked and a click turns this one off. The other
    // option has to keep its value in the set that is handed over.
    Ui(*m_form).TntCheckBox3()->click();
    QCOMPARE(m_monitor->Options()->pauseLocked, false);
    QCOMPARE(m_monitor->Options()->pauseFullScreen, true);
    Ui(*m_form).TntCheckBox4()->click();
    QCOMPARE(m_monitor->Options()->pauseFullScreen, false);
    // Typed by the user, clamped by the box.
    Ui(*m_form).SpinEdit1()->selectAll();
    // The selection makes the typed digits replace the 42. Which number remains is left open; the
    // monitor must hold the same one as the box, and it may not exceed 240.
    QTest::keyClicks(Ui(*m_form).SpinEdit1(), QStringLiteral("999"));
    QCOMPARE(m_monitor->Options()->awayMinutes, Ui(*m_form).SpinEdit1()->value());
    QVERIFY(Ui(*m_form).SpinEdit1()->value() <= 240);

    m_form->saveIni();
    const IniFile saved(FilePath(QStringLiteral("kmnt.ini")));
    // The fallback -1 differs from 0, so a key missing from the saved file fails the check.
    QCOMPARE(saved.ReadInteger("Extra", "PauseLocked", -1), 0);
    QCOMPARE(saved.ReadInteger("Extra", "PauseFullScreen", -1), 0);
}

void TestPresence::cardStopsAndComesBack_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("ticks");   // 3: the second entry in its first phase; 4: in its second
    // Five causes with two tick counts each make ten rows. The cause is also the text by which the
    // test picks its action.
    for (const char *cause : {"away", "locked", "full screen", "snooze 15", "snooze 60"}) {
        QTest::addRow("%s, first phase", cause) << QString::fromLatin1(cause) << 3;
        QTest::addRow("%s, second phase", cause) << QString::fromLatin1(cause) << 4;
    }
}

void TestPresence::cardStopsAndComesBack()
{
    QFETCH(QString, cause);
    QFETCH(int, ticks);

    Create();
    m_card->Timer1->stop();
    // Three ticks reach the first half of "dog" in every row. Its caption is kept before the
    // optional fourth tick, because the card must return to it from either phase.
    Ticks(3);
    const QString phaseOne = Caption();
    Ticks(ticks - 3);
    QVERIFY(m_card->isVisible());
    QVERIFY(m_card->Timer1->isActive());
    // The whole file is kept, so a save during the stop or the return that alters a single byte
    // shows up in the comparison below.
    const QByteArray savedBefore = IniBytes();
    QVERIFY(!savedBefore.isEmpty());   // the first tick's Hide

    const auto stop = [&] {
        if (cause == QLatin1String("away"))
            m_monitor->Report(Presence::Away);
        else if (cause == QLatin1String("locked"))
            m_monitor->Report(Presence::Locked);
        else if (cause == QLatin1String("full screen"))
            m_monitor->Report(Presence::FullScreen);
        else if (cause == QLatin1String("snooze 15"))
            Ui(*m_form).SnoozeItem15()->trigger();
        else
            Ui(*m_form).SnoozeItem60()->trigger();
    };
    stop();
    QVERIFY(m_trainer->Suspended());
    QVERIFY(!m_card->isVisible());
    QVERIFY(!m_card->Timer1->isActive());
    // What would start the card's timer leaves it stopped while suspended.
    m_form->LangEn();
    QVERIFY(!m_card->Timer1->isActive());
    m_form->LangRu();

    // A snooze is ended from the tray menu, the other causes by the user being back.
    if (cause.startsWith(QLatin1String("snooze")))
        Ui(*m_form).ResumeItem()->trigger();
    else
        m_monitor->Report(Presence::Present);
    QVERIFY(!m_trainer->Suspended());
    QVERIFY(m_card->isVisible());
    // In the rows with four ticks the card was on the translation, yet it returns to the term, so
    // the reader gets the whole entry again.
    QCOMPARE(Caption(), phaseOne);
    QVERIFY(m_card->Timer1->isActive());
    QCOMPARE(m_card->Timer1->interval(), 1000);   // the term's time
    // Counted from 0, so 1 is "dog". Together with the flag below this says that the next tick
    // shows the second half of the same entry.
    QCOMPARE(m_card->Engine().CurrentIndex(), 1);
    QVERIFY(m_card->Engine().ShowSecondNext());
    QCOMPARE(IniBytes(), savedBefore);   // nothing saved, the stored position untouched

    // The entry's second phase, then the next entry, as without the stop.
    Ticks(2);
    QCOMPARE(Caption(), QStringLiteral("BIRD"));
}

void TestPresence::usersPauseSurvives()
{
    Create();
    m_card->Timer1->stop();
    // The fourth tick puts "dog" in its second phase, so the return has to step back to DOG even
    // though the user has paused.
    Ticks(4);
    QTest::mouseClick(m_card->PDJButton7, Qt::LeftButton);
    QVERIFY(m_card->Engine().Paused());

    m_monitor->Report(Presence::Locked);
    QVERIFY(!m_card->isVisible());
    m_monitor->Report(Presence::Present);
    QVERIFY(m_card->isVisible());
    QCOMPARE(Caption(), QStringLiteral("DOG"));
    // The return shows the card but must not undo the user's own pause: the button still offers
    // Play and the timer stays stopped.
    QVERIFY(m_card->Engine().Paused());
    QCOMPARE(m_card->PDJButton7->text(), QStringLiteral("Play"));
    QVERIFY(!m_card->Timer1->isActive());

    QTest::mouseClick(m_card->PDJButton7, Qt::LeftButton);
    QVERIFY(!m_card->Engine().Paused());
    QVERIFY(m_card->Timer1->isActive());
    // The click itself moves on to the second half; no tick is run here.
    QVERIFY(Caption().contains(QStringLiteral("собака")));
}

// Locked when the program starts: no card and no first tick until the user is back.
void TestPresence::suspendedAtStartDelaysTheFirstTick()
{
    // Timer1 is left alone in this test, since the first tick has to come from the timer itself.
    Create(Presence::Locked);
    QVERIFY(m_trainer->Suspended());
    QVERIFY(!m_card->isVisible());
    QVERIFY(!m_card->Timer1->isActive());
    QVERIFY(m_form->isVisible());

    m_monitor->Report(Presence::Present);
    QVERIFY(m_card->isVisible());
    QVERIFY(m_card->Timer1->isActive());
    QCOMPARE(m_card->Timer1->interval(), 1000);
    // Being back only starts the timer. The tick follows after its 1000 ms, and the wait below
    // allows three times that.
    QVERIFY(!m_card->Engine().FirstTickDone());
    QTRY_VERIFY_WITH_TIMEOUT(m_card->Engine().FirstTickDone(), 3000);
    QCOMPARE(Caption(), QStringLiteral("CAT"));
}

void TestPresence::snoozeItems()
{
    Create();
    m_card->Timer1->stop();
    Ticks(1);
    QVERIFY(Ui(*m_form).SnoozeItem15()->isVisible());
    QVERIFY(Ui(*m_form).SnoozeItem60()->isVisible());
    QVERIFY(!Ui(*m_form).ResumeItem()->isVisible());

    Ui(*m_form).SnoozeItem15()->trigger();
    QVERIFY(m_trainer->Snoozed());
    QVERIFY(Ui(*m_form).ResumeItem()->isVisible());
    QVERIFY(m_trainer->SnoozeTimer().isSingleShot());
    QCOMPARE(m_trainer->SnoozeTimer().interval(), 15 * Minute);

    // Snoozed again: the new length, from now.
    Ui(*m_form).SnoozeItem60()->trigger();
    QCOMPARE(m_trainer->SnoozeTimer().interval(), 60 * Minute);
    // More than 59 of the 60 minutes remain, so the hour runs from this click, with a minute to
    // spare for a slow run. The shorter snooze chosen next replaces it just the same; the longer
    // one does not win.
    QVERIFY(m_trainer->SnoozeTimer().remainingTime() > 59 * Minute);
    Ui(*m_form).SnoozeItem15()->trigger();
    QCOMPARE(m_trainer->SnoozeTimer().interval(), 15 * Minute);
    QVERIFY(!m_card->isVisible());

    Ui(*m_form).ResumeItem()->trigger();
    QVERIFY(!m_trainer->Snoozed());
    QVERIFY(!m_trainer->SnoozeTimer().isActive());
    QVERIFY(!Ui(*m_form).ResumeItem()->isVisible());
    QVERIFY(m_card->isVisible());
    QCOMPARE(Caption(), QStringLiteral("CAT"));

    // The items follow the interface language like the others (their texts: tst_languages).
    m_form->LangEn();
    QCOMPARE(Ui(*m_form).SnoozeItem60()->text(), QStringLiteral("Pause for an hour"));
}

void TestPresence::snoozeEndsByItself()
{
    Create();
    m_card->Timer1->stop();
    Ticks(2);
    Ui(*m_form).SnoozeItem60()->trigger();
    QVERIFY(!m_card->isVisible());
    // Restarts the same timer object, so its timeout takes the usual path, only after 20 ms.
    m_trainer->SnoozeTimer().start(20);   // the hour, shortened
    QTRY_VERIFY(m_card->isVisible());
    QVERIFY(!m_trainer->Snoozed());
    QVERIFY(!Ui(*m_form).ResumeItem()->isVisible());
    QCOMPARE(Caption(), QStringLiteral("CAT"));
    QVERIFY(m_card->Timer1->isActive());
}

void TestPresence::snoozeEndingWhileAwayWaitsForTheUser()
{
    Create();
    m_card->Timer1->stop();
    Ticks(3);
    Ui(*m_form).SnoozeItem15()->trigger();
    m_monitor->Report(Presence::Away);
    // Two reasons hold the card back here, the snooze and the absence. Ending the first must not
    // bring it back while the second lasts.
    m_trainer->SnoozeTimer().start(10);
    QTRY_VERIFY(!m_trainer->Snoozed());
    QVERIFY(!m_card->isVisible());
    QVERIFY(!m_card->Timer1->isActive());

    // Back while snoozed: the card waits for the snooze's end.
    Ui(*m_form).SnoozeItem15()->trigger();
    // The same two reasons, ended in the other order: presence returns first and the snooze alone
    // keeps the card hidden.
    m_monitor->Report(Presence::Present);
    QVERIFY(!m_card->isVisible());
    Ui(*m_form).ResumeItem()->trigger();
    QVERIFY(m_card->isVisible());
    QCOMPARE(Caption(), QStringLiteral("DOG"));
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included below it.
QTEST_MAIN(TestPresence)
#include "tst_presence.moc"
