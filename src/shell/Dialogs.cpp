/*
 * Shows the program's modal file, yes/no and notice boxes, or stands in for them in a scripted
 * run. When g_scripted is set, no window opens: answers come from the front of two queues, in the
 * order they were added, and what would have been shown is recorded in file-level variables that
 * tests read back. All of this state is shared by the whole process, so it carries over from one
 * test to the next until it is cleared.
 */
#include "Dialogs.h"

#include "EmptyWindowTitle.h"
#include "ErrorBox.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <deque>
#include <utility>

namespace {
bool g_scripted = false;
// An entry of nullopt is a queued cancel, which is different from an empty queue, where the run
// fails.
std::deque<std::optional<QString>> g_openFiles;
std::deque<bool> g_answers;
QString g_lastQuestion;
QString g_lastOpenStart;
QStringList g_informed;
} // namespace

QString Dialogs::OpenFileFilter()
{
    return QStringLiteral("Rich Text Format (*.rtf);;Text files (*.txt)");
}

std::optional<QString> Dialogs::ChooseOpenFile(QWidget *parent, const QString &folder,
                                               const QString &lastFile, QString *lastFilter)
{
    if (g_scripted) {
        // Mirrors the real dialog's choice of start: the last file wins over the folder when there
        // is one.
        g_lastOpenStart = lastFile.isEmpty() ? folder : lastFile;
        if (g_openFiles.empty())
            FailUnanswered("file-open");
        const std::optional<QString> answer = g_openFiles.front();
        g_openFiles.pop_front();
        return answer;
    }

    QFileDialog dialog(parent, QString(), folder);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // This mode lets the user mark several files; only the first of them is returned below.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(OpenFileFilter());
    dialog.setSizeGripEnabled(true);
    if (!lastFile.isEmpty())
        dialog.selectFile(lastFile);   // opens in that file's folder
    if (lastFilter && !lastFilter->isEmpty())
        dialog.selectNameFilter(*lastFilter);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    // Written only after an accepted choice, so a cancelled dialog leaves the caller's remembered
    // filter as it was.
    if (lastFilter)
        *lastFilter = dialog.selectedNameFilter();
    return files.first();
}

bool Dialogs::AskYesNo(QWidget *parent, const QString &text, const QString &title)
{
    if (g_scripted) {
        g_lastQuestion = text;
        if (g_answers.empty())
            FailUnanswered("yes/no");
        const bool answer = g_answers.front();
        g_answers.pop_front();
        return answer;
    }

    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Yes);
    if (title.isEmpty())
        KeepWindowTitleEmpty(&box);
    // Closing the box or pressing Escape counts as No, the button Qt takes for escape here; Enter
    // gives Yes, the default.
    return box.exec() == QMessageBox::Yes;
}

void Dialogs::Inform(QWidget *parent, const QString &text)
{
    if (g_scripted) {
        g_informed.append(text);   // nothing to answer: recorded for the test to check
        return;
    }

    QMessageBox box(QMessageBox::Information, ApplicationTitle(), text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QStringList Dialogs::TakeInformed()
{
    // Hands over the notices and empties the list in one step, so each notice is returned once.
    return std::exchange(g_informed, QStringList());
}

void Dialogs::SetNextOpenFile(std::optional<QString> path)
{
    // Queueing an answer is enough to enter scripted mode, and the mode stays on after the queue
    // has run dry.
    g_scripted = true;
    g_openFiles.push_back(std::move(path));
}

void Dialogs::SetNextAnswer(bool yes)
{
    g_scripted = true;
    g_answers.push_back(yes);
}

void Dialogs::SetScripted(bool scripted)
{
    // Switches the mode only; answers still queued stay there for the next scripted run.
    g_scripted = scripted;
}

bool Dialogs::Scripted()
{
    return g_scripted;
}

QString Dialogs::LastQuestion()
{
    return g_lastQuestion;
}

QString Dialogs::LastOpenStart()
{
    return g_lastOpenStart;
}

int Dialogs::QueuedFileAndYesNoAnswers()
{
    // Two queued paths and one queued yes/no give 3; a test can check for 0 at its end to see that
    // every question it expected was asked.
    return int(g_openFiles.size() + g_answers.size());
}

void Dialogs::ClearFileAndYesNoAnswers()
{
    g_openFiles.clear();
    g_answers.clear();
}

// qFatal ends the program, so the callers never go on to take the front of an empty queue.
void Dialogs::FailUnanswered(const char *kind)
{
    // A scripted run has nobody to click: waiting would hang the test.
    qFatal("Dialogs: the %s chooser was opened without a queued answer", kind);
}
