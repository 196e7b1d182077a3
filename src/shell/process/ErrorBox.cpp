/*
 * Turns exceptions thrown by event handlers and start-up code into message boxes, so that a
 * failing handler does not end the program. Events pass through notify, which runs each under
 * RunReportingErrors; FailureOf reduces an exception to a text and ShowErrorBox presents it or
 * hands it to the sink. The open flag and the queue of waiting texts are globals without a lock,
 * so boxes belong on the user-interface thread.
 */
#include "ErrorBox.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QQueue>

#include <exception>

namespace {

std::function<void(const QString &)> &Sink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}

// While a box is open its event loop keeps delivering timer ticks, and each may throw
// again; those messages wait here and are shown one after another.
bool g_boxOpen = false;
QQueue<QString> &PendingTexts()
{
    static QQueue<QString> pending;
    return pending;
}

void ShowOneBox(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, BoxTitle(), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Messages may contain '<' or '&'; as plain text they appear literally instead of being read
    // as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString UnknownErrorText()
{
    return QStringLiteral("Unknown error");
}

} // namespace

QString ApplicationTitleFor(const QString &executableFileName)
{
    // "KEMINTA.bin.old" gives "KEMINTA" here and "Keminta" below; a name that starts with '.'
    // gives an empty title.
    const QString base = executableFileName.section(QLatin1Char('.'), 0, 0);
    if (base.isEmpty())
        return base;
    return base.left(1) + base.mid(1).toLower();
}

QString BoxTitle()
{
    return QStringLiteral("Keminta");
}

QString ApplicationTitle()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QString();
    return ApplicationTitleFor(QFileInfo(path).fileName());
}

QString ErrorBoxText(const QString &message)
{
    // Letters and digits sort after '.', so "Disk full" becomes "Disk full."; texts ending in '.',
    // '!' or ')' stay as they are, and so does an empty one.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void SetErrorBoxSink(std::function<void(const QString &)> sink)
{
    Sink() = std::move(sink);
}

void ShowErrorBox(const QString &message)
{
    const QString text = ErrorBoxText(message);
    if (Sink()) {
        Sink()(text);
        return;
    }
    if (g_boxOpen) {
        PendingTexts().enqueue(text);
        return;
    }
    // The flag stays set until the queue is drained, so a message raised while a queued box is
    // showing joins the queue instead of opening a nested box. The destructor clears it even when
    // showing a box throws.
    struct OpenFlag
    {
        OpenFlag() { g_boxOpen = true; }
        ~OpenFlag() { g_boxOpen = false; }
    } open;
    ShowOneBox(text);
    while (!PendingTexts().isEmpty())
        ShowOneBox(PendingTexts().dequeue());
}

KemintaApplication::KemintaApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

std::optional<QString> FailureOf(const std::function<void()> &action)
{
    try {
        action();
        return std::nullopt;
    } catch (const AppError &error) {
        return error.Message();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return UnknownErrorText();
    }
}

bool KemintaApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    // The handler that threw is abandoned where it stood; the event counts as not handled.
    RunReportingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool KemintaApplication::event(QEvent *event)
{
    // Emitted before the base class handles the event, so directly connected listeners run first.
    if (event->type() == QEvent::Quit)
        emit Quitting();
    return QApplication::event(event);
}

bool RunReportingErrors(const std::function<void()> &action)
{
    const std::optional<QString> failure = FailureOf(action);
    if (failure)
        ShowErrorBox(*failure);
    return !failure;
}
