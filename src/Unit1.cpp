// The settings window's files and handlers: where the two files are, the word editor's
// commands, the settings page's buttons. Built in Unit1Build.cpp, the settings file in
// Unit1Settings.cpp, tray, hide and close in Unit1Tray.cpp.
#include "Unit1.h"

#include "AppError.h"
#include "Autostart.h"
#include "Dialogs.h"
#include "ProgramDir.h"
#include "ScreenSaver.h"
#include "WordFileLoader.h"
#include "WordListFile.h"

#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QSlider>

namespace {
std::optional<FilesLocation> g_filesOverride;
} // namespace

void TForm1::SetProgramDirOverride(const QString &dir, const QString &seedDir)
{
    const auto withSlash = [](QString folder) {
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        return folder;
    };
    if (dir.isEmpty())
        g_filesOverride.reset();
    else
        g_filesOverride = FilesLocation{withSlash(dir), withSlash(seedDir)};
}

const FilesLocation &TForm1::Files()
{
    return g_filesOverride ? *g_filesOverride : ProgramFiles();
}

QString TForm1::FilesDir()
{
    return Files().dir;
}

QString TForm1::WordFilePath() const
{
    return m_store->WordFilePath();
}

QString TForm1::IniFilePath() const
{
    return m_store->IniFilePath();
}

QString TForm1::WordFileReadPath() const
{
    return m_store->WordFileReadPath();
}

QString TForm1::IniReadPath() const
{
    return m_store->IniReadPath();
}

// ---- Word list file ----

void TForm1::FirstLoad()
{
    // Watched from now on, whatever the load found: a list mended elsewhere comes in.
    const auto watch = qScopeGuard([this] { m_store->Watch(); });
    m_store->FirstLoad();
}

void TForm1::SaveWordList()
{
    if (const std::optional<QString> notice = m_store->SaveWords())
        Dialogs::Inform(this, *notice);
}

// Another file's list into the editor through the store: a big one with a progress
// dialog and Cancel, and a word about what the reading changed. False when cancelled.
bool TForm1::OpenWordFile(const QString &path)
{
    WordFileReadNotes notes;
    const QString name = QFileInfo(path).fileName();
    const QString label = IsRussian() ? QStringLiteral("Чтение «%1»...").arg(name)
                                      : QStringLiteral("Reading \"%1\"...").arg(name);
    const bool opened = m_store->Open(path, [&](const QString &file, WordList &words,
                                                const std::function<void(QByteArrayView)> &seen) {
        return LoadWordFileWithProgress(this, words, file, label, seen, &notes);
    });
    if (opened && notes.protectedHashes > 0) {
        Dialogs::Inform(this, IsRussian()
                                  ? QStringLiteral("Знаков «#» внутри слов, записанных как «\uFF03» (на карточке он "
                                                   "выглядит так же и не делит запись): %1.")
                                        .arg(notes.protectedHashes)
                                  : WordFileReadNotice(notes));
    }
    return opened;
}

void TForm1::Button1Click()
{
    // Before the first load the editor does not hold the stored list yet.
    if (WordsPending())
        throw AppError(QStringLiteral("The word list has not been loaded yet; nothing was saved"));
    SaveWordList();
}

void TForm1::Button2Click()
{
    const std::optional<QString> file =
        Dialogs::ChooseOpenFile(this, FilesDir(), OpenFileFilters(), m_lastOpenFile, &m_lastOpenFilter);
    if (!file)
        return;
    m_lastOpenFile = *file;
    if (!OpenWordFile(*file))
        return;   // cancelled: the editor as it was
}

void TForm1::Button3Click()
{
    if (Dialogs::AskYesNo(this, m_clearPrompt, QString()))
        m_words->Clear();
}

// ---- Settings page ----

void TForm1::PDJButton1Click()
{
    if (const auto font = Dialogs::ChooseFont(this, m_termFont))
        m_termFont = *font;
}

void TForm1::PDJButton5Click()
{
    if (const auto font = Dialogs::ChooseFont(this, m_translFont))
        m_translFont = *font;
}

void TForm1::PDJButton2Click()
{
    if (const auto color = Dialogs::ChooseColor(this, m_cardControl.CardColor(CardColorRole::Background)))
        m_cardControl.SetCardColor(CardColorRole::Background, *color);
}

void TForm1::PDJButton4Click()
{
    if (const auto color = Dialogs::ChooseColor(this, m_cardControl.CardColor(CardColorRole::Border)))
        m_cardControl.SetCardColor(CardColorRole::Border, *color);
}

void TForm1::PDJButton6Click()
{
    if (const auto color = Dialogs::ChooseColor(this, m_cardControl.CardColor(CardColorRole::Caption))) {
        m_cardControl.SetCardColor(CardColorRole::Caption, *color);
        m_termFont.Color = *color;
        m_translFont.Color = *color;
    }
}

void TForm1::TrackBar3Change()
{
    m_cardControl.SetCardWidth(TrackBar3->value());
}

void TForm1::TrackBar4Change()
{
    m_cardControl.SetCardHeight(TrackBar4->value());
}

void TForm1::ComboBox3Change()
{
    m_cardControl.ResetPosition();
}

void TForm1::PDJButtonLngClick()
{
    const QPoint at = QCursor::pos();
    raise();
    activateWindow();
    PopupMenu2->popup(at);
}

void TForm1::PDJButton7Click()
{
    HideItemClick();
}

void TForm1::TntCheckBox1Click()
{
    if (TntCheckBox1->isChecked())
        Autostart::Enable(ExecutablePath());
    else
        Autostart::Disable();
}

void TForm1::TntCheckBox2Click()
{
    ScreenSaver::Instance().SetActive(!TntCheckBox2->isChecked());
}

