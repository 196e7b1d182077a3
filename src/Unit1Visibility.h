#pragma once

#include <QObject>

// Where the settings window is (on screen, in the tray, minimised for want of a tray)
// and what its close means (hide, end the program, or let the application's quit
// through). Events in, decisions out: the window carries the decisions out, nothing
// here touches a widget.
class Form1Visibility
{
    Q_GADGET   // the enums' names, for tests and logs
public:
    enum class State {
        Shown,            // on screen, or not shown yet
        Minimising,       // minimising itself: that minimise is no request to hide
        WaitingForTray,   // minimised to the taskbar (by Hide, or the tray went): into the tray when one comes
        InTray,           // hidden by Hide; the tray icon brings it back
        Exiting,          // Exit was asked: the close under way ends the program
        Quitting,         // the application quits (or Exit ended it): every close goes through
    };
    Q_ENUM(State)

    // What the window does on screen.
    enum class Move {
        Nothing,
        HideInTray,          // hidden
        Minimise,            // Hide without a tray: minimised (unless it is), then Minimised()
        ShowMinimised,       // the tray it was hidden in went: minimised, then Minimised()
        Unminimise,          // out of minimised, then hidden (a tray came)
        HideLater,           // Hide, after the window manager has finished minimising
        UnminimiseHideLater, // minimising with a tray is Hide into it
    };
    Q_ENUM(Move)

    // What a close of the window does.
    enum class Close {
        Accept,       // goes, nothing saved (what is to be saved was saved when the session asked)
        Hide,         // the window manager's close button: a tray program hides
        SaveAndEnd,   // saves, then the program ends; SaveFailed() if the save fails
    };
    Q_ENUM(Close)

    // A save of Exit (or of the session's close) failed.
    enum class Failure {
        Stay,      // the first: the window stays reachable, nothing more is lost
        EndAnyway, // Exit asked again: the error says what is not saved, then the end
    };
    Q_ENUM(Failure)

    State Current() const { return m_state; }

    // Hide (the button, the tray menu, minimising, the first tick).
    Move Hide(bool trayCanShow);
    // The minimise Hide or a tray's going asked for is done.
    void Minimised();
    // The user brought the window back (tray icon, menu, a second start).
    void Restore();
    // The tray host came or went; the window's facts as they are now.
    Move TrayChanged(bool trayCanShow, bool visible, bool minimised);
    // The window became minimised (the window manager's button, the taskbar).
    Move WindowMinimised(bool trayCanShow);

    void ExitAsked();
    void ApplicationQuitting();
    // A close arrived; savingSession: the session manager closes the windows.
    Close Closing(bool savingSession);
    // The save of a SaveAndEnd went through: the program ends.
    void Ended();
    Failure SaveFailed();

private:
    State m_state = State::Shown;
    bool m_exitFailed = false;   // an Exit's save failed once: the next ends regardless
};
