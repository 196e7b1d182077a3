// The entry point: one copy per user, the two windows in their order, the message loop;
// the commands a start gives the copy that runs.

#include "Dialogs.h"
#include "ErrorBox.h"
#include "IniFile.h"
#include "PresenceMonitor.h"
#include "ProgramDir.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "Trainer.h"
#include "Unit1.h"
#include "WindowSystem.h"
#include "WordFileStore.h"

#include <QCoreApplication>
#include <QSessionManager>
#include <QtGlobal>

#include <cstdio>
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
// start) brings its settings window forward, "--quit" ends it as the tray menu's Exit,
// the others act as the card's buttons. Only "--show" starts the program when no copy
// runs; "--help" and "--version" ask nothing.
struct StartOption
{
    const char *option;
    std::optional<InstanceRequest::Kind> request;   // none: Show
    const char *english;
    const char *russian;
};

const StartOption kStartOptions[] = {
    {"--show", std::nullopt, "show the settings window (the program starts if it is not running)",
     "показать окно настроек (программа запускается, если она не запущена)"},
    {"--knew", InstanceRequest::Kind::Knew, "grade the card \"Knew\" (spaced order, while the answer shows)",
     "оценить карточку «Знал» (интервальный порядок, пока показан перевод)"},
    {"--forgot", InstanceRequest::Kind::Forgot, "grade the card \"Forgot\" (spaced order, while the answer shows)",
     "оценить карточку «Не знал» (интервальный порядок, пока показан перевод)"},
    {"--next", InstanceRequest::Kind::Next, "the next card", "следующая карточка"},
    {"--back", InstanceRequest::Kind::Back, "the previous card", "предыдущая карточка"},
    {"--pause", InstanceRequest::Kind::Pause, "pause the card, or play it again", "пауза карточки или продолжение"},
    {"--quit", InstanceRequest::Kind::Quit, "exit the program, as the tray menu's Exit",
     "выйти из программы, как пунктом «Выход» меню в трее"},
};

enum class StartKind { Show, Request, Help, Version };

struct Start
{
    StartKind kind = StartKind::Show;
    InstanceRequest::Kind request = InstanceRequest::Kind::Restore;
};

// The first of this program's options decides; Qt's own options pass on to Qt.
Start StartOf(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0)
            return {StartKind::Help, {}};
        if (qstrcmp(argv[i], "--version") == 0)
            return {StartKind::Version, {}};
        for (const StartOption &option : kStartOptions) {
            if (qstrcmp(argv[i], option.option) == 0)
                return option.request ? Start{StartKind::Request, *option.request} : Start{};
        }
    }
    return {};
}

// The interface language the settings file holds (English without one), for texts told
// before any window is made. Needs the application object (the file's folder).
bool InterfaceIsRussian()
{
    return IniFile(ProgramFiles().ReadPath(WordFileStore::IniFileName)).ReadInteger("Forma", "Lng", 1) == 2;
}

std::optional<CardAction> CardActionOf(InstanceRequest::Kind request)
{
    switch (request) {
    case InstanceRequest::Kind::Knew: return CardAction::Knew;
    case InstanceRequest::Kind::Forgot: return CardAction::Forgot;
    case InstanceRequest::Kind::Next: return CardAction::Next;
    case InstanceRequest::Kind::Back: return CardAction::Back;
    case InstanceRequest::Kind::Pause: return CardAction::Pause;
    case InstanceRequest::Kind::Restore:
    case InstanceRequest::Kind::Quit: break;
    }
    return std::nullopt;
}

void PrintHelp(bool russian)
{
    std::printf("%s\n\n", russian ? "Использование: keminta [КОМАНДА]" : "Usage: keminta [COMMAND]");
    std::printf("%s\n", russian ? "Команды действуют на запущенную копию Keminta:"
                                 : "The commands act on the running copy of Keminta:");
    for (const StartOption &option : kStartOptions)
        std::printf("  %-11s%s\n", option.option, russian ? option.russian : option.english);
    std::printf("  %-11s%s\n", "--help", russian ? "эта справка" : "this help");
    std::printf("  %-11s%s\n", "--version", russian ? "версия программы" : "the program's version");
}

// The launcher's token for this start: the startup notification id on X11, the Wayland
// activation token elsewhere. Read before Qt takes DESKTOP_STARTUP_ID for itself.
QByteArray ActivationToken()
{
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    return startupId.isEmpty() ? qgetenv("XDG_ACTIVATION_TOKEN") : startupId;
}

const QString kLockName = QStringLiteral("UniqueProgrammMutex");

// A command for the running copy: sent without a window of this start's own, so that
// it also works where no display is reachable. 1 when no copy of this user runs.
int SendToRunningCopy(int argc, char **argv, InstanceRequest::Kind request, const QByteArray &activationToken)
{
    SingleInstance instance(kLockName);
    if (!instance.AskHolder(request)) {
        QCoreApplication app(argc, argv);   // for the settings file's folder
        std::fprintf(stderr, "%s\n", InterfaceIsRussian() ? "Keminta не запущена: команде не на что действовать."
                                                          : "Keminta is not running: there is nothing for the command to act on.");
        return 1;
    }
    // The launcher's busy pointer goes with the start that answered it.
    if (!activationToken.isEmpty()) {
        KemintaApplication app(argc, argv);
        WindowSystem::EndStartupNotification(activationToken);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const Start start = StartOf(argc, argv);
    if (start.kind == StartKind::Help || start.kind == StartKind::Version) {
        QCoreApplication app(argc, argv);
        if (start.kind == StartKind::Help)
            PrintHelp(InterfaceIsRussian());
        else
            std::printf("Keminta %s\n", KEMINTA_VERSION);
        return 0;
    }
    WindowSystem::PreferX11OnWayland(argc, argv);
    const QByteArray activationToken = ActivationToken();
    if (start.kind == StartKind::Request)
        return SendToRunningCopy(argc, argv, start.request, activationToken);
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

    SingleInstance instance(kLockName);
    if (!instance.Acquire()) {
        // Starting the program again is how a user looks for its window, tray or not
        // (and a tray check here would fix Qt's tray protocol for nothing).
        instance.AskHolderToRestore(activationToken);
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
                     [form1](const QByteArray &token) {
                         WindowSystem::SetStartupId(form1, token);
                         form1->RestoreItemClick();
                         WindowSystem::ActivateWithToken(form1, token);
                     });
    // Queued: Exit may open a box of its own, which must not run inside the socket's read.
    QObject::connect(&instance, &SingleInstance::QuitRequested, form1, &TForm1::FileExitItem1Click,
                     Qt::QueuedConnection);
    // Queued as well: a grade's failed write shows its error box.
    QObject::connect(&instance, &SingleInstance::CardRequested, form1,
        [card = static_cast<CardControl *>(trainer.get())](InstanceRequest::Kind request) {
            const std::optional<CardAction> action = CardActionOf(request);
            if (action)
                card->DoCardAction(*action);
        }, Qt::QueuedConnection);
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
