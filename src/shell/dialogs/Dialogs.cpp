/*
 * Shows the modal choosers, the question and the notice as Qt dialogs, or answers from queues when
 * a test has switched scripting on. Calls look at g_scripted first: a scripted chooser or question
 * records what it was given and takes the front of the queue for its kind. Queuing an answer turns
 * scripting on, and using up the queue does not turn it off. Unscripted choosers run in exec() and
 * return an empty optional on cancel. The font chooser wraps a QFontDialog and shares the colour
 * dialog with ChooseColor.
 */
#include "Dialogs.h"

#include "EmptyWindowTitle.h"
#include "ErrorBox.h"
#include "FontSpec.h"
#include "WinColor.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <deque>
#include <utility>

namespace {
bool g_scripted = false;
// One queue for each kind, so order matters only within a kind. An empty optional in a queue
// stands for a cancelled dialog and is still an entry, unlike an empty queue.
std::deque<std::optional<QString>> g_openFiles;
std::deque<bool> g_answers;
QString g_lastQuestion;
QString g_lastOpenStart;
QStringList g_informed;
std::deque<std::optional<FontSpec>> g_fonts;
std::deque<std::optional<quint32>> g_colors;
// Empty until a scripted call has offered a font; an unscripted call does not touch it.
std::optional<FontSpec> g_lastFont;
std::optional<quint32> g_lastColor;

// The next queued answer of a scripted run. A scripted run has nobody to click:
// waiting would hang the test, so a missing answer ends it.
template <class Answer>
Answer NextAnswer(std::deque<Answer> &queue, const char *kind)
{
    if (queue.empty())
        qFatal("Dialogs: the %s chooser was opened without a queued answer", kind);
    Answer answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

// Also serves the font chooser's colour button. It need not look at g_scripted, because a
// FontChooser is built only when ChooseFont runs unscripted.
std::optional<quint32> RunColorDialog(QWidget *parent, quint32 color)
{
    QColorDialog dialog(WinColor::ToQColor(color), parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return WinColor::FromQColor(dialog.selectedColor());
}

// QFontDialog offers underline and strike-out but no colour: it is embedded here as a
// plain child widget, with a colour button and the dialog's own OK and Cancel.
class FontChooser : public QDialog
{
public:
    FontChooser(QWidget *parent, const FontSpec &font)
        : QDialog(parent), m_font(font)
    {
        setWindowModality(Qt::ApplicationModal);
        setWindowTitle(QFontDialog::tr("Select Font"));

        m_fonts = new QFontDialog(this);
        // The native font dialog is a window of the platform and cannot be embedded, so Qt's own
        // widget is forced. Its buttons are hidden because this dialog has its own.
        m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        // A QDialog is a window of its own even with a parent; this flag turns it into an ordinary
        // child that the layout can place.
        m_fonts->setWindowFlags(Qt::Widget);
        m_fonts->setSizeGripEnabled(false);   // it would sit in the middle of this window
        m_fonts->setCurrentFont(font.ToQFont());
        // The embedded dialog ends itself on Enter in its font and style lists and on
        // Escape, and would leave this one empty: its end is this chooser's end.
        connect(m_fonts, &QDialog::accepted, this, &QDialog::accept);
        connect(m_fonts, &QDialog::rejected, this, &QDialog::reject);
        // Enter in its size field reaches it unused, and it would swallow it.
        m_fonts->installEventFilter(this);

        m_colorButton = new QPushButton(QCoreApplication::translate("Dialogs", "&Color..."), this);
        m_colorButton->setAutoDefault(false);   // Enter means OK wherever the focus is
        connect(m_colorButton, &QPushButton::clicked, this, [this] {
            // A cancelled colour dialog leaves the colour as it was. A picked one changes only
            // this chooser's copy of the font, so Cancel in the chooser still drops it.
            if (const auto color = RunColorDialog(this, m_font.Color)) {
                m_font.Color = *color;
                ShowColor();
            }
        });
        ShowColor();

        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        // The embedded dialog's hidden OK would otherwise be the default button.
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto *bottom = new QHBoxLayout;
        bottom->addWidget(m_colorButton);
        bottom->addStretch();
        bottom->addWidget(buttons);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_fonts);
        layout->addLayout(bottom);
    }

    // Starts from m_font, which holds the colour picked here, and lays the font dialog's choice
    // over it. What TakeFont does not set keeps the value that was offered.
    FontSpec Chosen() const
    {
        FontSpec chosen = m_font;
        chosen.TakeFont(m_fonts->currentFont());
        return chosen;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_fonts && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Enter on the number pad carries the keypad modifier, so that one is masked out.
            // Plain Enter from either place accepts; Ctrl+Enter, for example, goes on to the
            // embedded dialog.
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                accept();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }

private:
    // Must run after each change of m_font.Color, as the icon is a picture painted once and does
    // not follow the field.
    void ShowColor()
    {
        QPixmap swatch(16, 16);
        swatch.fill(WinColor::ToQColor(m_font.Color));
        m_colorButton->setIcon(swatch);
    }

    FontSpec m_font;
    QFontDialog *m_fonts = nullptr;
    QPushButton *m_colorButton = nullptr;
};
} // namespace

// lastFilter may be null. It is read to preselect a filter and written only when a file is
// returned, so a cancel keeps the remembered one.
std::optional<QString> Dialogs::ChooseOpenFile(QWidget *parent, const QString &folder, const QStringList &filters,
                                               const QString &lastFile, QString *lastFilter)
{
    if (g_scripted) {
        // Follows the same preference as the real dialog below: the last file if there is one,
        // else the folder.
        g_lastOpenStart = lastFile.isEmpty() ? folder : lastFile;
        return NextAnswer(g_openFiles, "file-open");
    }

    QFileDialog dialog(parent, QString(), folder);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(filters);
    dialog.setSizeGripEnabled(true);
    if (!lastFile.isEmpty())
        dialog.selectFile(lastFile);   // opens in that file's folder
    // Has to come after setNameFilters, since it selects among the filters set there.
    if (lastFilter && !lastFilter->isEmpty())
        dialog.selectNameFilter(*lastFilter);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    if (lastFilter)
        *lastFilter = dialog.selectedNameFilter();
    return files.first();
}

bool Dialogs::AskYesNo(QWidget *parent, const QString &text, const QString &title)
{
    if (g_scripted) {
        g_lastQuestion = text;
        return NextAnswer(g_answers, "yes/no");
    }

    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Yes);
    if (title.isEmpty())
        KeepWindowTitleEmpty(&box);
    // Escape or closing the box counts as No, the only button with a rejecting role, so false
    // covers every way out but Yes.
    return box.exec() == QMessageBox::Yes;
}

void Dialogs::Inform(QWidget *parent, const QString &text)
{
    if (g_scripted) {
        g_informed.append(text);   // nothing to answer: recorded for the test to check
        return;
    }

    QMessageBox box(QMessageBox::Information, BoxTitle(), text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QStringList Dialogs::TakeInformed()
{
    return std::exchange(g_informed, QStringList());
}

void Dialogs::SetNextOpenFile(std::optional<QString> path)
{
    g_scripted = true;
    g_openFiles.push_back(std::move(path));
}

void Dialogs::SetNextAnswer(bool yes)
{
    g_scripted = true;
    g_answers.push_back(yes);
}

// Changes only the flag. Answers still queued when scripting is switched off wait there and are
// used first once it is on again.
void Dialogs::SetScripted(bool scripted)
{
    g_scripted = scripted;
}

QString Dialogs::LastQuestion()
{
    return g_lastQuestion;
}

QString Dialogs::LastOpenStart()
{
    return g_lastOpenStart;
}

std::optional<FontSpec> Dialogs::ChooseFont(QWidget *parent, const FontSpec &font)
{
    if (g_scripted) {
        g_lastFont = font;
        return NextAnswer(g_fonts, "font");
    }
    FontChooser chooser(parent, font);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read while the chooser still lives, as the font comes from its embedded dialog.
    return chooser.Chosen();
}

std::optional<quint32> Dialogs::ChooseColor(QWidget *parent, quint32 color)
{
    if (g_scripted) {
        g_lastColor = color;
        return NextAnswer(g_colors, "colour");
    }
    return RunColorDialog(parent, color);
}

void Dialogs::SetNextFont(const std::optional<FontSpec> &font)
{
    SetScripted(true);
    g_fonts.push_back(font);
}

void Dialogs::SetNextColor(std::optional<quint32> color)
{
    SetScripted(true);
    g_colors.push_back(color);
}

std::optional<FontSpec> Dialogs::LastOfferedFont()
{
    return g_lastFont;
}

std::optional<quint32> Dialogs::LastOfferedColor()
{
    return g_lastColor;
}

// Queued cancels count too. With two fonts and one yes/no queued, one ChooseFont call brings the
// sum from 3 to 2. Recorded notices are not included.
int Dialogs::QueuedAnswers()
{
    return int(g_fonts.size() + g_colors.size() + g_openFiles.size() + g_answers.size());
}

// Leaves scripting as it is, so in a scripted run the next chooser without a new answer ends the
// program. The recorded offers, question and notices stay as well.
void Dialogs::ClearQueuedAnswers()
{
    g_fonts.clear();
    g_colors.clear();
    g_openFiles.clear();
    g_answers.clear();
}
