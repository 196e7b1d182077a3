#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class QWidget;
struct FontSpec;

// The choosers and the yes/no question of the settings window, each application-modal.
// Tests queue the next answers instead of showing anything; once answers are scripted,
// a call without a queued answer aborts the test rather than wait for a click.
class Dialogs
{
public:
    // Font with effects (colour, underline, strike-out); the character set is kept.
    static std::optional<FontSpec> ChooseFont(QWidget *parent, const FontSpec &font);
    // A colour in its stored 32-bit form.
    static std::optional<quint32> ChooseColor(QWidget *parent, quint32 color);
    // An existing file (the first one when several are chosen) under the name filters
    // ("Name (*.a *.b)", the first selected unless `lastFilter` names another); starts
    // at the last file, else in the folder, and remembers the filter used.
    static std::optional<QString> ChooseOpenFile(QWidget *parent, const QString &folder, const QStringList &filters,
                                                 const QString &lastFile, QString *lastFilter);
    // Yes (the default) or No, without an icon.
    static bool AskYesNo(QWidget *parent, const QString &text, const QString &title);
    // A notice with the information icon and OK, titled with the application's title.
    static void Inform(QWidget *parent, const QString &text);

    // Test hooks: the next answer of each kind (std::nullopt = cancel). Queuing any
    // answer makes every chooser scripted from then on.
    static void SetNextFont(const std::optional<FontSpec> &font);
    static void SetNextColor(std::optional<quint32> color);
    static void SetNextOpenFile(std::optional<QString> path);
    static void SetNextAnswer(bool yes);
    static void SetScripted(bool scripted);
    // What the last scripted call was given: the font or colour it started from, the
    // question asked, the file the open dialog would have started at.
    static std::optional<FontSpec> LastOfferedFont();
    static std::optional<quint32> LastOfferedColor();
    static QString LastQuestion();
    static QString LastOpenStart();
    // The notices a scripted run gave, oldest first; taking them empties the list.
    static QStringList TakeInformed();
    static int QueuedAnswers();   // all kinds together; a test checks it ends at 0
    static void ClearQueuedAnswers();
};
