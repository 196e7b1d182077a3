#pragma once

#include "EntryMemory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The review log, "kreviews.tsv" beside the word list: one review a line, UTF-8,
//   2026-12-15T16:20:05Z <tab> grade 1..4 <tab> the entry's line as in the list
// appended and synced one line at a time, never rewritten but for a torn last line,
// which is cut back before the next append.

inline constexpr char ReviewLogName[] = "kreviews.tsv";

// The log's path for a word list file: the same folder.
QString ReviewLogBeside(const QString &wordFile);

// What a log holds once read.
struct ReviewLogContent
{
    QStringList entries;          // the texts of the entries, by their number in `reviews`
    std::vector<Review> reviews;  // sorted by time; reviews of the same second in file order
    int badLines = 0;             // lines skipped: a torn last line, a wrong grade, a bad time
};

// Reads the log; a missing file is an empty log. Meant to run off the window thread:
// it touches nothing but its arguments. Throws AppError "Cannot open file ..." when
// the file exists but cannot be read, is not a regular file (a FIFO, a device: never
// waited on) or is larger than ReviewLogSizeLimit().
ReviewLogContent ReadReviewLog(const QString &path);
// The largest log read: 1 GiB, less where a quarter of the memory available is less
// (but never below 64 MiB). Read, a log takes about one and a half times its size.
qint64 ReviewLogSizeLimit();
ReviewLogContent ParseReviewLog(const QByteArray &bytes);

// "2026-12-15T16:20:05Z" for UTC seconds, and back; false for anything else.
QByteArray FormatReviewTime(qint64 utcSeconds);
bool ParseReviewTime(const char *text, qsizetype size, qint64 *utcSeconds);

// Reviews the log could not take are kept aside, so that an end of the program loses
// none: in "kreviews.tsv.unwritten" beside the log, or, where that folder cannot take
// them either (a full disk), in a spare folder of the user's under a name of the log's
// own. Both files are written whole (atomically); their reviews go into the log at the
// next append or the next start.
inline constexpr char UnwrittenReviewsSuffix[] = ".unwritten";

// The spare folder: "Keminta" in the user's state folder ($XDG_STATE_HOME, else
// ~/.local/state).
QString DefaultSpareReviewsDir();

class ReviewLog
{
public:
    explicit ReviewLog(const QString &path) : m_path(path) {}

    // Keeps reviews that cannot be written aside from now on, `spareDir` being the
    // folder for when the log's own cannot take them; takes over those kept by earlier
    // runs and writes them into the log when it can (silently: what is still not
    // written waits for the next chance, and Exit tells of it).
    void KeepUnwrittenAside(const QString &spareDir);

    // Appends one review and syncs it to the disk, after any reviews still waiting.
    // When that fails the review is kept (aside, when asked to) and written with the
    // next append; the first failure of a run of them throws AppError ("Unable to write
    // to <path>. <reason>"), the rest are silent until an append succeeds again. A log
    // that is not a regular file is refused without waiting on it.
    void Append(qint64 utcSeconds, int grade, const QString &entry);
    // Tries again to write the reviews waiting; true when none is left.
    bool WriteWaiting();
    // Reviews not in the log because their append failed.
    int Unwritten() const { return m_unwrittenCount; }
    // The file that holds them; empty while they are only in memory.
    QString KeptPath() const { return m_keptPath; }
    // What the user is told at the end of the program while reviews are not written:
    // how many and where they are; empty when all are in the log.
    QString UnwrittenNotice(bool russian) const;

    QString Path() const { return m_path; }
    // The two places reviews are kept aside.
    QString SideFilePath() const;
    QString SpareFilePath() const;

private:
    bool WriteUnwritten(QString *error);
    void KeepAside();
    void Written();

    QString m_path;
    QString m_spareDir;
    bool m_keepAside = false;
    QByteArray m_unwritten;
    int m_unwrittenCount = 0;
    QString m_keptPath;
    QString m_lastReason;
    bool m_failureShown = false;
};
