#pragma once

#include "FilesLocation.h"
#include "WordFileStamp.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class IniFile;
class QFileSystemWatcher;
class QTimer;
class WordList;

// The two files behind the windows and when they are written: the settings file
// "kmnt.ini" and the word list "kwords.rtf" in one folder (FilesLocation), the editor's
// list (WordList) and the one save sequence that Hide, Exit, the session end and the
// termination signals all run.
//
// Nothing the user keeps is lost to a save:
// - the list is written only when the editor holds changes the file does not;
// - a version another program wrote since the last read or write is kept as a backup
//   (Backups) before the user's is written, and the user is told once;
// - the first save after an Open keeps the list it replaces as a backup;
// - a failed load or Open leaves the editor as it was; a first load that could not
//   understand the file leaves it to be kept as a backup by the first save;
// - a file that could not be opened or read (any errno, or no regular file in its
//   place) is never moved aside nor written over: the save fails and says so;
// - a save that empties the list keeps the list it replaces as a backup;
// - the settings and the list are saved independently: one failing never keeps the
//   other from being written.
// While watched, a list another program replaced is read again when the editor holds no
// changes of its own (ChangedOnDisk).
class WordFileStore : public QObject
{
    Q_OBJECT
public:
    static const QString WordFileName;   // "kwords.rtf"
    static const QString IniFileName;    // "kmnt.ini"

    WordFileStore(FilesLocation location, WordList &words, QObject *parent = nullptr);
    ~WordFileStore() override;

    const FilesLocation &Location() const { return m_location; }
    QString WordFilePath() const;   // where the list is written
    QString IniFilePath() const;    // where the settings are written
    // What to read: the same files, or those beside a read-only copy while the
    // configuration folder has none yet.
    QString WordFileReadPath() const;
    QString IniReadPath() const;

    // ---- The list ----
    bool Loaded() const { return m_loaded; }   // the first load ran (whatever came of it)
    // The stored list was read, or there was none: the editor started from it.
    bool StoredListRead() const { return m_seen.has_value(); }
    // The first load: the stored list into the editor; a missing file leaves the editor
    // as it is. Throws the reader's error with a note that the file will be kept as
    // "kwords.rtf.bak" before the next save (the editor is then empty); one that could
    // not be opened or read, with a note that it was left as it is.
    void FirstLoad();
    // Reads a file into the editor, giving `seen` the file's bytes as they are read;
    // false when it was stopped. On failure or stop it leaves the editor as it was.
    using EditorReader = std::function<bool(const QString &path, WordList &words,
                                            const std::function<void(QByteArrayView)> &seen)>;
    // Another file's list into the editor, through `read` when given. Throws the reader's
    // error with a note that the editor was not changed (a file with no entries is such
    // an error: NoEntriesError); nothing else changes then, nor
    // when the read was stopped (false). After an Open of another file the next save of
    // the list keeps the list it replaces as a backup.
    bool Open(const QString &path, const EditorReader &read = {});
    // The editor holds changes that the file does not.
    bool WordsChanged() const;
    // Writes the list when WordsChanged, or when the file it was read from or written to
    // has been deleted since (before the first load: never). Returns the
    // notice for the user when another program's version was kept aside. Throws
    // AppError naming the file that could not be written and why; the file is then
    // as it was.
    std::optional<QString> SaveWords();

    // ---- The settings ----
    // Writes the settings file with the values `fill` puts into it (a read-only copy's
    // first save starts from the copy's file). Throws "Unable to write to <path>." with
    // the reason on a second line.
    void SaveSettings(const std::function<void(IniFile &)> &fill);

    // ---- Both ----
    struct Outcome
    {
        std::optional<QString> notice;    // another program's version kept aside
        std::optional<QString> failure;   // every file that failed, each with its reason
    };
    // The one save sequence: the settings, then the list once loaded, each whatever
    // became of the other. Where no folder takes the files, nothing is written and the
    // first call says so.
    Outcome SaveAll(const std::function<void(IniFile &)> &fill);

    // ---- Watching the list ----
    // Follows the word file while the program runs, also when it is replaced by a
    // rename (as sync tools and editors save).
    void Watch();
    // The file on disk now differs from what was last read or written; reading it again
    // is for the editor's owner, who knows what the card shows (Reload).
    Q_SIGNAL void ChangedOnDisk();
    // Reads the word file again into the editor when it differs from what was last read
    // or written and the editor holds no changes; true when it did. Throws the reader's
    // error (the editor then keeps what it held).
    bool Reload();

    // The notice when another program's version was kept as `backupPath`.
    static QString KeptAsideNotice(const QString &backupPath);

private:
    // Reads a file into the editor only when the read succeeded; returns the stamp of
    // its bytes, none when `read` was stopped.
    // With `requireEntries`, a file that holds none is refused (NoEntriesError).
    std::optional<WordFileStamp> ReadIntoEditor(const QString &path, const EditorReader &read = {},
                                                bool requireEntries = false);
    void Settle();   // the editor and the file agree from here
    // Writes the editor's list over the word file; returns the notice.
    std::optional<QString> WriteEditor(const QString &path, const std::optional<QString> &notice);
    void WatchedFileChanged();
    void CheckDisk();
    // What the word file holds now; none when it cannot be read.
    std::optional<WordFileStamp> DiskStamp() const;

    FilesLocation m_location;
    WordList &m_words;
    bool m_loaded = false;
    // What the word file held when last read or written; none after a first load that
    // failed (the editor then does not hold the stored words).
    std::optional<WordFileStamp> m_seen;
    // The editor's text when it last agreed with the file.
    WordFileStamp m_settledText;
    bool m_backupBeforeNextSave = false;   // an Open replaced the editor's list
    bool m_toldNothingSaved = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_settle = nullptr;   // a replacement arrives in several events
    QByteArray m_lastDiskKey;     // the word file's inode, size and times when last looked at
};
