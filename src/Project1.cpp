// The entry point: one copy per user, the two windows in their order, the message loop.

#include "Dialogs.h"
#include "PresenceMonitor.h"
#include "ErrorBox.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "Trainer.h"
#include "Unit1.h"
#include "WindowSystem.h"

#include <QSessionManager>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace {

// What the end of a session may do besides saving.
struct SessionEnd
{
    bool mayAsk = false;        // a notice may wait for the user's OK
    bool mayShowError = false;  // an error may be shown in a box
    std::function<void()> answered = [] {};   // after a notice was answered
};

// The end of the session keeps what the user set since the last Hide: the settings, and
// the word list once it has been loaded (before that the editor is not the list), each
// whatever became of the other. What cannot be shown goes to standard error.
void SaveForSessionEnd(TForm1 &form1, const SessionEnd &end)
{
    const WordFileStore::Outcome outcome = form1.SaveFiles();
    const std::optional<QString> &notice = outcome.notice;
    const std::optional<QString> &failure = outcome.failure;
    if (notice) {
        // The session waits for an answer only when it allows one.
        if (end.mayAsk) {
            Dialogs::Inform(&form1, *notice);
            end.answered();
        } else {
            qWarning("%s", qPrintable(*notice));
        }
    }
    if (!failure)
        return;
    if (end.mayShowError)
        ShowErrorBox(*failure);
    else
        qWarning("%s", qPrintable(ErrorBoxText(*failure)));
}

} // namespace

int main(int argc, char **argv)
{
    WindowSystem::PreferX11OnWayland(argc, argv);
    KemintaApplication app(argc, argv);
    // The settings window spends most of its life hidden; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(QStringLiteral("UniqueProgrammMutex"));
    if (!instance.Acquire()) {
        // Starting the program again is how a user looks for its window, tray or not
        // (and a tray check here would fix Qt's tray protocol for nothing).
        instance.AskHolderToRestore();
        return 0;
    }
    // The name tray hosts show for the icon (its Id and Title).
    QCoreApplication::setApplicationName(QStringLiteral("Keminta"));

    std::unique_ptr<Trainer> trainer;
    const bool created = RunReportingErrors([&] { trainer = std::make_unique<Trainer>(PresenceMonitor::Create()); });
    if (!created)
        return 1;
    TForm1 *form1 = &trainer->SettingsWindow();

    QObject::connect(&instance, &SingleInstance::RestoreRequested, form1,
                     [form1] { form1->RestoreItemClick(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form1,
        [form1](QSessionManager &manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
            SaveForSessionEnd(*form1, {manager.allowsInteraction(), manager.allowsErrorInteraction(),
                                       [&manager] { manager.release(); }});
        });
    // A logout without a session manager, a service stop or Ctrl+C: the same save, and
    // the end, without a box that nobody may be there to answer.
    std::unique_ptr<TerminationSignals> terminationSignals;
    RunReportingErrors([&] { terminationSignals = std::make_unique<TerminationSignals>(); });
    if (terminationSignals) {
        QObject::connect(terminationSignals.get(), &TerminationSignals::Received, form1,
            [form1] {
                SaveForSessionEnd(*form1, {});
                form1->RemoveTrayIcon();
                // Every window goes with the program: none is asked to close first.
                QCoreApplication::exit(0);
            }, Qt::SingleShotConnection);
    }

    trainer->Show();
    const int status = app.exec();
    trainer.reset();
    return status;
}
