// The presence monitor alone on a real desktop, for the tests of its sources: prints
// "presence <name>" at every change; reads commands on standard input:
//   options <away ms> <pause locked 0/1> <pause full screen 0/1>
//   count   prints "count <timer events> <socket events of the monitor>" so far
//   window  shows a window of its own and prints "window <id>"
#include "PresenceDecisions.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

const char *Name(Presence presence)
{
    switch (presence) {
    case Presence::Present: return "Present";
    case Presence::Away: return "Away";
    case Presence::Locked: return "Locked";
    case Presence::FullScreen: return "FullScreen";
    }
    return "?";
}

// Timer events anywhere in the main thread, socket events of the monitor's objects.
class EventCounter : public QObject
{
public:
    explicit EventCounter(const QObject *monitor) : m_monitor(monitor) { qApp->installEventFilter(this); }

    int timers = 0;
    int sockets = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++timers;
        if (event->type() == QEvent::SockAct) {
            for (const QObject *o = watched; o; o = o->parent()) {
                if (o == m_monitor)
                    ++sockets;
            }
        }
        return false;
    }

private:
    const QObject *m_monitor;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::unique_ptr<PresenceMonitor> created = PresenceMonitor::Create();
    auto *monitor = qobject_cast<PresenceDecisions *>(created.get());
    if (!monitor) {
        std::printf("no monitor for this platform\n");
        return 1;
    }
    EventCounter counter(monitor);
    QObject::connect(monitor, &PresenceMonitor::Changed, [](Presence now) {
        std::printf("presence %s\n", Name(now));
        std::fflush(stdout);
    });
    std::unique_ptr<QRasterWindow> window;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        const ssize_t got = read(STDIN_FILENO, line, sizeof line - 1);
        if (got <= 0) {
            app.quit();
            return;
        }
        line[got] = '\0';
        int awayMs = 0;
        int locked = 0;
        int fullScreen = 0;
        if (std::sscanf(line, "options %d %d %d", &awayMs, &locked, &fullScreen) == 3) {
            PresenceOptions options;
            options.pauseLocked = locked != 0;
            options.pauseFullScreen = fullScreen != 0;
            monitor->SetOptions(options, std::chrono::milliseconds(awayMs));
            std::printf("options set\n");
        } else if (std::strncmp(line, "count", 5) == 0) {
            std::printf("count %d %d\n", counter.timers, counter.sockets);
        } else if (std::strncmp(line, "window", 6) == 0) {
            window = std::make_unique<QRasterWindow>();
            window->setTitle(QStringLiteral("probe window"));
            window->resize(200, 100);
            window->show();
            std::printf("window %llu\n", static_cast<unsigned long long>(window->winId()));
        }
        std::fflush(stdout);
    });
    std::printf("presence %s\nready\n", Name(monitor->Current()));
    std::fflush(stdout);
    return app.exec();
}
