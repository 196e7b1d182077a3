// The settings window's tray, minimise and close rules without a window: each row runs
// events from a new window and checks where it ends and what the last event decided.
#include "Unit1Visibility.h"

#include <QMetaEnum>
#include <QTest>

namespace {

using V = Form1Visibility;

// One event with its arguments, kept as plain data so that a row can list several in order. Run
// reads only the fields its kind uses and ignores the others. The constants below fill the fields
// by position, so a new field belongs at the end.
struct Step
{
    enum Kind { Hide, Minimised, Restore, TrayChanged, WindowMinimised, Exit, Quit, Close, Ended, SaveFailed };
    Kind kind;
    bool tray = false;       // a tray can show the icon
    bool visible = false;    // TrayChanged: the window is visible
    bool minimised = false;  // TrayChanged: the window is minimised
    bool savingSession = false;
};

// The enum must be registered with Qt's meta-object system, or fromType does not compile. For a
// value without a key valueToKey returns null, and the result is an empty string, the same as for
// an event that decides nothing.
template <class Enum>
QString Name(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

// What the step decided, by its enum's name; empty for events that decide nothing.
QString Run(V &visibility, const Step &step)
{
    switch (step.kind) {
    case Step::Hide: return Name(visibility.Hide(step.tray));
    case Step::Minimised: visibility.Minimised(); return {};
    case Step::Restore: visibility.Restore(); return {};
    case Step::TrayChanged: return Name(visibility.TrayChanged(step.tray, step.visible, step.minimised));
    case Step::WindowMinimised: return Name(visibility.WindowMinimised(step.tray));
    case Step::Exit: visibility.ExitAsked(); return {};
    case Step::Quit: visibility.ApplicationQuitting(); return {};
    case Step::Close: return Name(visibility.Closing(step.savingSession));
    case Step::Ended: visibility.Ended(); return {};
    case Step::SaveFailed: return Name(visibility.SaveFailed());
    }
    return {};
}

const Step HideInTray{Step::Hide, true};
const Step HideNoTray{Step::Hide, false};
const Step MinimiseDone{Step::Minimised};
const Step TrayCameShownMinimised{Step::TrayChanged, true, true, true};
const Step TrayCameShown{Step::TrayChanged, true, true, false};
const Step TrayCameHidden{Step::TrayChanged, true, false, false};
const Step TrayWentHidden{Step::TrayChanged, false, false, false};
const Step TrayWentShown{Step::TrayChanged, false, true, false};
const Step UserMinimisedTray{Step::WindowMinimised, true};
const Step UserMinimisedNoTray{Step::WindowMinimised, false};
const Step Close{Step::Close};
// The three false values only lead up to savingSession, the fifth field; Closing gets nothing else
// from the step.
const Step SessionClose{Step::Close, false, false, false, true};

} // namespace

// Lets a list of steps travel through a QVariant, as a data column does. It has to stand at global
// scope, outside the namespace above, and before the first addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(QList<Step>)

class TestForm1Visibility : public QObject
{
    Q_OBJECT

private slots:
    void events_data();
    void events();
};

void TestForm1Visibility::events_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<V::State>("state");
    QTest::addColumn<QString>("decided");   // by the last step

    const Step restore{Step::Restore}, exit{Step::Exit}, quit{Step::Quit}, ended{Step::Ended},
        failed{Step::SaveFailed};

    // Hide, with and without a tray.
    QTest::newRow("hide with a tray") << QList<Step>{HideInTray} << V::State::InTray << "HideInTray";
    QTest::newRow("hide without a tray minimises")
        << QList<Step>{HideNoTray} << V::State::Minimising << "Minimise";
    // The Minimised event has not come yet, so the state is still Minimising, and a minimise
    // reported in it is taken as the one the hide caused. After Minimised the same report means
    // HideLater, as a later row shows.
    QTest::newRow("its own minimise is no request to hide")
        << QList<Step>{HideNoTray, UserMinimisedNoTray} << V::State::Minimising << "Nothing";
    QTest::newRow("minimised, it waits for a tray")
        << QList<Step>{HideNoTray, MinimiseDone} << V::State::WaitingForTray << "";
    QTest::newRow("restore from the tray") << QList<Step>{HideInTray, restore} << V::State::Shown << "";

    // The user minimises the window.
    QTest::newRow("minimise with a tray is hide into it")
        << QList<Step>{UserMinimisedTray} << V::State::Shown << "UnminimiseHideLater";
    // The answer only asks for a hide later; the state stays Shown until Hide itself is called.
    QTest::newRow("minimise without a tray is hide")
        << QList<Step>{UserMinimisedNoTray} << V::State::Shown << "HideLater";
    QTest::newRow("minimise again while waiting for a tray is hide")
        << QList<Step>{HideNoTray, MinimiseDone, UserMinimisedNoTray} << V::State::WaitingForTray
        << "HideLater";

    // A tray comes.
    QTest::newRow("a tray comes for the minimised window")
        << QList<Step>{HideNoTray, MinimiseDone, TrayCameShownMinimised} << V::State::InTray
        << "Unminimise";
    // Only a window that is visible and still minimised goes into the tray; here minimised is
    // false, so the state keeps waiting.
    QTest::newRow("a tray comes for a window brought back from the taskbar")
        << QList<Step>{HideNoTray, MinimiseDone, TrayCameShown} << V::State::WaitingForTray << "Nothing";
    // Restore has already ended the wait, so the tray event that gave InTray two rows above leaves
    // the state at Shown.
    QTest::newRow("a tray comes for a window restored by the user")
        << QList<Step>{HideNoTray, MinimiseDone, restore, TrayCameShownMinimised} << V::State::Shown
        << "Nothing";
    QTest::newRow("a tray comes for a window hidden where it could not minimise")
        << QList<Step>{HideNoTray, MinimiseDone, TrayCameHidden} << V::State::WaitingForTray << "Nothing";
    QTest::newRow("a tray comes for a shown window")
        << QList<Step>{TrayCameShownMinimised} << V::State::Shown << "Nothing";

    // The tray goes.
    QTest::newRow("the tray goes with the window in it")
        << QList<Step>{HideInTray, TrayWentHidden} << V::State::Minimising << "ShowMinimised";
    // The whole circle: InTray, Minimising, WaitingForTray, and InTray again.
    QTest::newRow("the tray goes, the window minimised waits for the next")
        << QList<Step>{HideInTray, TrayWentHidden, MinimiseDone, TrayCameShownMinimised}
        << V::State::InTray << "Unminimise";
    QTest::newRow("the tray goes while the window is shown")
        << QList<Step>{HideInTray, TrayWentShown} << V::State::InTray << "Nothing";
    QTest::newRow("the tray goes before any hide") << QList<Step>{TrayWentHidden} << V::State::Shown << "Nothing";

    // Closes.
    QTest::newRow("the window manager's close hides") << QList<Step>{Close} << V::State::Shown << "Hide";
    QTest::newRow("the window manager's close in the tray hides")
        << QList<Step>{HideInTray, Close} << V::State::InTray << "Hide";
    // ExitAsked returns no decision; it is the next Closing that answers SaveAndEnd instead of
    // Hide, and the state is then Exiting.
    QTest::newRow("exit saves and ends") << QList<Step>{exit, Close} << V::State::Exiting << "SaveAndEnd";
    QTest::newRow("exit from the tray saves and ends")
        << QList<Step>{HideInTray, exit, Close} << V::State::Exiting << "SaveAndEnd";
    QTest::newRow("the end after the save") << QList<Step>{exit, Close, ended} << V::State::Quitting << "";
    // savingSession alone has the effect of an exit: no ExitAsked comes before this close.
    QTest::newRow("the session's close saves and ends")
        << QList<Step>{HideInTray, SessionClose} << V::State::Exiting << "SaveAndEnd";
    QTest::newRow("a failed exit stays") << QList<Step>{exit, Close, failed} << V::State::Shown << "Stay";
    // The failure also drops the exit request; were it kept, this close would answer SaveAndEnd
    // again.
    QTest::newRow("after a failed exit the window manager's close still hides")
        << QList<Step>{exit, Close, failed, Close} << V::State::Shown << "Hide";
    // The first failure is remembered through the hide and the new exit, so the second answers
    // EndAnyway where the first answered Stay.
    QTest::newRow("a second failed exit ends")
        << QList<Step>{exit, Close, failed, HideInTray, exit, Close, failed} << V::State::Quitting
        << "EndAnyway";
    QTest::newRow("a failed session's close stays, the next failure ends")
        << QList<Step>{SessionClose, failed, SessionClose, failed} << V::State::Quitting << "EndAnyway";

    // The application's quit.
    QTest::newRow("the application's quit lets the close through")
        << QList<Step>{HideInTray, quit, Close} << V::State::Quitting << "Accept";
    QTest::newRow("quitting, restore and exit change nothing")
        << QList<Step>{quit, restore, exit, Close} << V::State::Quitting << "Accept";
    // The quit wins over an exit still waiting for its close: Accept, not SaveAndEnd.
    QTest::newRow("quitting after an exit was asked")
        << QList<Step>{exit, quit, Close} << V::State::Quitting << "Accept";
    QTest::newRow("an exit that ended lets the application's close through")
        << QList<Step>{exit, Close, ended, Close} << V::State::Quitting << "Accept";
}

void TestForm1Visibility::events()
{
    QFETCH(QList<Step>, steps);
    QFETCH(V::State, state);
    QFETCH(QString, decided);

    V visibility;
    QCOMPARE(visibility.Current(), V::State::Shown);
    // Only the last answer is kept, so a wrong decision on the way shows up just where a shorter
    // row ends on that step. It stays null for events that decide nothing, which compares equal to
    // the empty text in the row.
    QString last;
    for (const Step &step : steps)
        last = Run(visibility, step);
    QCOMPARE(visibility.Current(), state);
    QCOMPARE(last, decided);
}

// The tested class needs no window and no event loop here, so no application object is made.
QTEST_APPLESS_MAIN(TestForm1Visibility)
#include "tst_form1_visibility.moc"
