#include "WordFileStore.h"

#include "AppError.h"
#include "AtomicWrite.h"
#include "Backups.h"
#include "IniFile.h"
#include "RegularFile.h"
#include "RtfWriter.h"
#include "SystemReason.h"
#include "WordList.h"
#include "WordListFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <utility>

#include <sys/stat.h>

const QString WordFileStore::WordFileName = QStringLiteral("kwords.rtf");
const QString WordFileStore::IniFileName = QStringLiteral("kmnt.ini");

namespace {

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The editor's text as it stands, for telling whether it changed since it agreed with
// the file.
WordFileStamp TextStamp(const QString &text)
{
    return WordFileStamp::Of(QByteArrayView(reinterpret_cast<const char *>(text.utf16()),
                                            text.size() * qsizetype(sizeof(char16_t))));
}

// A list with nothing in it is no version worth a backup's place.
bool HoldsNoWords(const QByteArray &bytes)
{
    try {
        for (const QString &line : DecodeWordFile(bytes)) {
            if (!line.trimmed().isEmpty())
                return false;
        }
        return true;
    } catch (...) {
        return false;   // unreadable: what it holds is for its owner to judge
    }
}

QString WithNote(QString message, const QString &note)
{
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    return message + QLatin1Char(' ') + note;
}

// Why a file that could not be read was not written over.
QString LeftAsItIsNote()
{
    return ReasonInInterfaceLanguage("The file was left as it is and nothing was written over it.",
                                     "Файл оставлен как есть, поверх него ничего не записано.");
}

bool SameFile(const QString &a, const QString &b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// What changes when a file is replaced or written, without reading it.
QByteArray StatKey(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(st.st_ino)) + ':' + QByteArray::number(qlonglong(st.st_size)) + ':'
        + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec))
        + ':' + QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

} // namespace

WordFileStore::WordFileStore(FilesLocation location, WordList &words, QObject *parent)
    : QObject(parent),
      m_location(std::move(location)),
      m_words(words),
      m_settledText(TextStamp(QString()))
{
}

WordFileStore::~WordFileStore() = default;

QString WordFileStore::WordFilePath() const
{
    return m_location.dir + WordFileName;
}

QString WordFileStore::IniFilePath() const
{
    return m_location.dir + IniFileName;
}

QString WordFileStore::WordFileReadPath() const
{
    return m_location.ReadPath(WordFileName);
}

QString WordFileStore::IniReadPath() const
{
    return m_location.ReadPath(IniFileName);
}

QString WordFileStore::KeptAsideNotice(const QString &backupPath)
{
    return QStringLiteral("The word list file was changed by another program. "
                          "That version was kept as \"%1\".")
        .arg(QDir::toNativeSeparators(backupPath));
}

// ---- The list ----

std::optional<WordFileStamp> WordFileStore::ReadIntoEditor(const QString &path, const EditorReader &read,
                                                           bool requireEntries)
{
    // Refused before a byte is read: the editor's document would not fit.
    if (const qint64 size = QFileInfo(path).size(), limit = EditorFileSizeLimit(); size > limit)
        throw TooLargeError(path, size, limit);
    WordFileStamp::Builder stamp;
    const auto seen = [&](QByteArrayView bytes) { stamp.Add(bytes); };
    if (read) {
        if (!read(path, m_words, seen))
            return std::nullopt;
    } else {
        // Read whole before the editor is touched: a failed read leaves it as it was.
        const QString text = ReadWordFileText(path, seen);
        if (requireEntries && !HoldsEntries(text))
            throw NoEntriesError(path);
        m_words.SetText(text);
    }
    return stamp.Stamp();
}

void WordFileStore::Settle()
{
    m_settledText = TextStamp(m_words.Text());
}

void WordFileStore::FirstLoad()
{
    m_loaded = true;
    const QString path = WordFileReadPath();
    const QFileInfo file(path);
    if (!file.exists()) {
        // Nothing stored that a save could overwrite; what the editor holds is new.
        m_seen = WordFileStamp::Absent();
        return;
    }
    const bool own = path == WordFilePath();
    m_words.Clear();
    try {
        const WordFileStamp stamp = *ReadIntoEditor(path);
        if (own) {
            m_seen = stamp;
            Settle();
        } else {
            // A read-only copy's list: the configuration folder does not hold it yet.
            m_seen = WordFileStamp::Absent();
        }
    } catch (const FileReadError &error) {
        m_seen.reset();
        // Not read (no descriptor left, no permission, a FIFO): what it holds is unknown,
        // so a save will not replace it until it can be read.
        if (!own)
            throw;
        throw AppError(WithNote(error.Message(), LeftAsItIsNote()));
    } catch (const AppError &error) {
        m_seen.reset();
        // A folder in the file's place is not replaced: no backup will be made of it.
        if (file.isDir() || !own)
            throw;
        throw AppError(WithNote(error.Message(), QStringLiteral("The file will be kept as %1 before the next save.")
                                                      .arg(Backups::PathOf(WordFileName))));
    }
}

bool WordFileStore::Open(const QString &path, const EditorReader &read)
{
    std::optional<WordFileStamp> stamp;
    try {
        stamp = ReadIntoEditor(path, read, true);
    } catch (const AppError &error) {
        throw AppError(WithNote(error.Message(), QStringLiteral("The word list in the editor was not changed.")));
    }
    if (!stamp)
        return false;
    if (m_loaded && SameFile(path, WordFilePath())) {
        // The stored list itself: the editor and the file agree again.
        m_seen = stamp;
        Settle();
        m_backupBeforeNextSave = false;
        return true;
    }
    m_backupBeforeNextSave = true;
    return true;
}

bool WordFileStore::WordsChanged() const
{
    return m_loaded && TextStamp(m_words.Text()) != m_settledText;
}

std::optional<QString> WordFileStore::SaveWords()
{
    const QString path = WordFilePath();
    // A list deleted from outside while the editor holds it: the file no longer holds
    // what the editor does, and nothing else would keep it.
    const bool deletedOutside = m_loaded && m_seen && *m_seen != WordFileStamp::Absent()
        && !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
    if (!WordsChanged() && !deletedOutside)
        return std::nullopt;
    std::optional<QString> notice;
    const QFileInfo onDisk(path);
    // A folder in the file's place cannot be replaced either: the write below says so.
    if (onDisk.exists() && !onDisk.isDir()) {
        QByteArray current;
        try {
            current = ReadFileBytes(path);
        } catch (const FileReadError &error) {
            // Not read now (no descriptor left, no permission, a FIFO): it cannot be
            // copied, and what it holds is unknown, so it is not written over either.
            throw AppError(WithNote(error.Message(), LeftAsItIsNote()));
        }
        const bool outside = !m_seen || *m_seen != WordFileStamp::Of(current);
        // An emptied list replaces one worth keeping (the empty one never is).
        const bool emptying = !HoldsEntries(m_words.Text());
        if (outside || m_backupBeforeNextSave || emptying) {
            const bool empty = HoldsNoWords(current);
            Backups::Keep(path, current, empty);
            // After a failed first load the user was told already that the file is kept.
            if (outside && m_seen && !empty)
                notice = KeptAsideNotice(Backups::PathOf(path));
        }
    }
    return WriteEditor(path, notice);
}

std::optional<QString> WordFileStore::WriteEditor(const QString &path, const std::optional<QString> &notice)
{
    const QByteArray bytes = WriteRtfParagraphs(m_words.Lines());
    WriteFileBytes(path, bytes);
    m_seen = WordFileStamp::Of(bytes);
    Settle();
    m_backupBeforeNextSave = false;
    m_lastDiskKey = StatKey(path);
    return notice;
}

// ---- The settings ----

void WordFileStore::SaveSettings(const std::function<void(IniFile &)> &fill)
{
    const QString path = IniFilePath();
    const QString startingContent = IniReadPath();
    if (startingContent != path) {
        // The first save of a read-only copy: what its file holds beyond our keys goes
        // along into the configuration folder.
        const IniFile seed(startingContent);
        QString reason;
        if (!seed.ReadFailed() && !WriteFileAtomically(path, seed.ToBytes(), &reason))
            throw AppError(QStringLiteral("Unable to write to %1.\n%2").arg(Native(path), reason));
    }
    IniFile ini(path);
    fill(ini);
    ini.Save();
}

// ---- Both ----

WordFileStore::Outcome WordFileStore::SaveAll(const std::function<void(IniFile &)> &fill)
{
    Outcome outcome;
    if (!m_location.writable) {
        if (!std::exchange(m_toldNothingSaved, true))
            outcome.failure = QStringLiteral("Nothing will be saved: no folder for %1 and %2 can be written (%3).")
                                  .arg(IniFileName, WordFileName, Native(m_location.dir));
        return outcome;
    }
    QStringList failures;
    const auto attempt = [&](const std::function<void()> &save) {
        try {
            save();
        } catch (const AppError &error) {
            failures.append(error.Message());
        } catch (const std::exception &error) {
            failures.append(QString::fromLocal8Bit(error.what()));
        }
    };
    attempt([&] { SaveSettings(fill); });
    attempt([&] { outcome.notice = SaveWords(); });
    if (!failures.isEmpty())
        outcome.failure = failures.join(QStringLiteral("\n\n"));
    return outcome;
}

// ---- Watching the list ----

void WordFileStore::Watch()
{
    if (m_watcher)
        return;
    m_watcher = new QFileSystemWatcher(this);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    // A replacement comes as several events (the temporary file, the rename): one look
    // once they have passed.
    m_settle->setInterval(150);
    connect(m_settle, &QTimer::timeout, this, &WordFileStore::CheckDisk);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &WordFileStore::WatchedFileChanged);
    // The folder tells of a file renamed into the list's place or created there.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &WordFileStore::WatchedFileChanged);
    m_watcher->addPath(m_location.dir);
    if (QFileInfo::exists(WordFilePath()))
        m_watcher->addPath(WordFilePath());
    m_lastDiskKey = StatKey(WordFilePath());
}

void WordFileStore::WatchedFileChanged()
{
    // A file replaced by a rename is a new file: the watch on the old one has ended.
    const QString path = WordFilePath();
    if (QFileInfo::exists(path) && !m_watcher->files().contains(path))
        m_watcher->addPath(path);
    m_settle->start();
}

void WordFileStore::CheckDisk()
{
    const QString path = WordFilePath();
    const QByteArray key = StatKey(path);
    if (key == m_lastDiskKey)
        return;   // the folder changed, not the list (the settings file, for one)
    m_lastDiskKey = key;
    if (!m_loaded || key.isEmpty())
        return;   // a list deleted from outside is written again at the next save (SaveWords)
    if (m_seen && *m_seen == DiskStamp())
        return;   // written by this program, or only touched
    emit ChangedOnDisk();
}

std::optional<WordFileStamp> WordFileStore::DiskStamp() const
{
    const QString path = WordFilePath();
    if (!QFileInfo(path).isFile())
        return WordFileStamp::Absent();
    try {
        return WordFileStamp::Of(ReadFileBytes(path));
    } catch (const AppError &) {
        return std::nullopt;   // unreadable now: taken as changed, the reload says why
    }
}

bool WordFileStore::Reload()
{
    const QString path = WordFilePath();
    if (!m_loaded || WordsChanged() || !QFileInfo(path).isFile())
        return false;
    const std::optional<WordFileStamp> disk = DiskStamp();
    if (disk && m_seen && *disk == *m_seen)
        return false;
    m_seen = *ReadIntoEditor(path);
    Settle();
    m_backupBeforeNextSave = false;
    m_lastDiskKey = StatKey(path);
    return true;
}
