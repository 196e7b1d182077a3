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
#include <vector>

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

// What this start asks of a copy that already runs: "--show" (also a plain second
// start) brings its settings window forward, "--quit" ends it as the tray menu's Exit.
enum class StartRequest { Show, Quit };

StartRequest RequestOf(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--quit") == 0)
            return StartRequest::Quit;
    }
    return StartRequest::Show;
}

// The launcher's token for this start: the startup notification id on X11, the Wayland
// activation token elsewhere. Read before Qt takes DESKTOP_STARTUP_ID for itself.
QByteArray ActivationToken()
{
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    return startupId.isEmpty() ? qgetenv("XDG_ACTIVATION_TOKEN") : startupId;
}

} // namespace

int main(int argc, char **argv)
{
    WindowSystem::PreferX11OnWayland(argc, argv);
    const StartRequest request = RequestOf(argc, argv);
    const QByteArray activationToken = ActivationToken();
    // The WM_CLASS instance window manager rules match, whatever the file is called: an
    // argument for Qt rather than RESOURCE_NAME, which programs started from here inherit.
    std::vector<char *> arguments(argv, argv + argc);
    char nameOption[] = "-name";
    char name[] = "keminta";
    arguments.insert(arguments.begin() + 1, {nameOption, name});
    arguments.push_back(nullptr);
    int argumentCount = argc + 2;
    KemintaApplication app(argumentCount, arguments.data());
    // The settings window spends most of its life hidden; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(QStringLiteral("UniqueProgrammMutex"));
    if (!instance.Acquire()) {
        // Starting the program again is how a user looks for its window, tray or not
        // (and a tray check here would fix Qt's tray protocol for nothing).
        if (request == StartRequest::Quit) {
            instance.AskHolderToQuit();
            WindowSystem::EndStartupNotification(activationToken);
        } else {
            instance.AskHolderToRestore(activationToken);
        }
        return 0;
    }
    if (request == StartRequest::Quit)
        return 0;   // nothing runs that could be ended
    // The name tray hosts show for the icon (its Id and Title).
    QCoreApplication::setApplicationName(QStringLiteral("Keminta"));

    std::unique_ptr<Trainer> trainer;
    const bool created = RunReportingErrors([&] { trainer = std::make_unique<Trainer>(PresenceMonitor::Create()); });
    if (!created)
        return 1;
    TForm1 *form1 = &trainer->SettingsWindow();

    QObject::connect(&instance, &SingleInstance::RestoreRequested, form1,
                     [form1](const QByteArray &token) {
                         WindowSystem::SetStartupId(form1, token);
                         form1->RestoreItemClick();
                         WindowSystem::ActivateWithToken(form1, token);
                     });
    // Queued: Exit may open a box of its own, which must not run inside the socket's read.
    QObject::connect(&instance, &SingleInstance::QuitRequested, form1, &TForm1::FileExitItem1Click,
                     Qt::QueuedConnection);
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
