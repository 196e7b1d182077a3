#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <optional>

// The executable's file name up to its first '.', first letter kept, the rest lower-case.
QString ApplicationTitle();
// The same rule for a given file name (no folder).
QString ApplicationTitleFor(const QString &executableFileName);
// The title of the program's message boxes: its name as the tray shows it ("Keminta"),
// whatever the program file is called.
QString BoxTitle();

// The text the error box shows: a '.' is appended when the last character sorts after '.'.
QString ErrorBoxText(const QString &message);

// Shows the error box (critical icon, OK, titled with the application's title), modal.
// A box asked for while another is open is shown after that one closes.
void ShowErrorBox(const QString &message);

// Tests replace the box with a sink that records the text the box would show
// (ErrorBoxText of the message). An empty function restores the box.
void SetErrorBoxSink(std::function<void(const QString &)> sink);

// Catches every exception a handler throws, shows it in the error box and carries on.
class KemintaApplication : public QApplication
{
    Q_OBJECT
public:
    KemintaApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

signals:
    // The application quits (the session's end among others): its windows close next.
    void Quitting();

protected:
    bool event(QEvent *event) override;
};

// Runs the action; the text of the exception it threw (an AppError's message, any other
// exception's what()), or nothing when it finished without one.
std::optional<QString> FailureOf(const std::function<void()> &action);

// Runs the action and shows any AppError (or other exception) it throws; true when it
// finished without one. For code paths outside event delivery (start-up).
bool RunReportingErrors(const std::function<void()> &action);
