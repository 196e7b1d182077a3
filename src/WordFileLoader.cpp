#include "WordFileLoader.h"

#include "WordList.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>

namespace {

// The progress bar's steps: reading the file is the first half, filling the editor
// the second.
constexpr int kSteps = 1000;

// Text up to this size goes into the editor in one step; the user would not see a
// dialog for it anyway.
constexpr qsizetype kOneStepChars = 1 << 20;

// What goes into the editor between two looks at the Cancel button.
constexpr qsizetype kPartChars = 1 << 20;

} // namespace

bool LoadWordFileWithProgress(QWidget *parent, WordList &words, const QString &path, const QString &label,
                              const std::function<void(QByteArrayView)> &seen, WordFileReadNotes *notes)
{
    QProgressDialog dialog(parent);
    dialog.setWindowTitle(QFileInfo(path).fileName());
    dialog.setLabelText(label);
    // Nothing else takes input meanwhile: the list is half read.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setRange(0, kSteps);
    dialog.setMinimumDuration(kLoadProgressDelayMs);
    std::atomic<bool> cancelled{false};
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { cancelled = true; });
    dialog.setValue(0);

    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    QString text;
    std::exception_ptr failure;
    bool stopped = false;
    const std::unique_ptr<QThread> reader(QThread::create([&] {
        try {
            text = ReadWordFileText(path, seen, notes, [&](qint64 bytes, qint64 size) {
                done = bytes;
                total = size;
                return !cancelled.load();
            });
        } catch (const WordFileReadCancelled &) {
            stopped = true;
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // Until the dialog shows, nothing the user does reaches the windows (it waits its
    // turn): an Open or an Exit in the middle of a read would find the list half made.
    const auto allowed = [&] {
        return dialog.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (dialog.wasCanceled())
            cancelled = true;
        const qint64 size = total.load();
        if (size > 0)
            dialog.setValue(int(std::min<qint64>(kSteps / 2, done.load() * (kSteps / 2) / size)));
    });
    poll.start(50);
    reader->start();
    // The poll's timer wakes this loop up at least every 50 ms.
    while (!reader->isFinished())
        QCoreApplication::processEvents(allowed() | QEventLoop::WaitForMoreEvents);
    reader->wait();
    poll.stop();
    if (failure)
        std::rethrow_exception(failure);
    if (stopped || cancelled || dialog.wasCanceled())
        return false;
    // An empty file is no list to put in place of the editor's.
    if (!HoldsEntries(text))
        throw NoEntriesError(path);

    if (text.size() <= kOneStepChars) {
        words.SetText(text);
        return true;
    }
    // A part at a time, with a look at the dialog between parts; Cancel puts the
    // list back as it was. No undo steps: the load replaces the list, as one setting does.
    const QString previous = words.Text();
    QTextDocument &document = words.Document();
    document.setUndoRedoEnabled(false);
    const auto partEnd = [&](qsizetype from) {
        if (text.size() - from <= kPartChars)
            return text.size();
        const qsizetype lineFeed = text.indexOf(u'\n', from + kPartChars);
        return lineFeed < 0 ? text.size() : lineFeed + 1;
    };
    qsizetype at = partEnd(0);
    words.SetText(text.first(at));
    QTextCursor cursor(&document);
    while (at < text.size()) {
        dialog.setValue(int(kSteps / 2 + at * (kSteps / 2) / text.size()));
        QCoreApplication::processEvents(allowed());
        if (cancelled || dialog.wasCanceled()) {
            words.SetText(previous);
            document.setUndoRedoEnabled(true);
            return false;
        }
        const qsizetype end = partEnd(at);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringView(text).sliced(at, end - at).toString());
        at = end;
    }
    document.setUndoRedoEnabled(true);
    return true;
}
