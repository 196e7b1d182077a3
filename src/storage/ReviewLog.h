#pragma once

#include "EntryMemory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The review log, "kreviews.tsv" beside the word list: one review a line, UTF-8,
//   2026-12-15T16:20:05Z <tab> grade 1..4 <tab> the entry's line as in the list
// appended and synced one line at a time, never rewritten.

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
// the file exists but cannot be read.
ReviewLogContent ReadReviewLog(const QString &path);
ReviewLogContent ParseReviewLog(const QByteArray &bytes);

// "2026-12-15T16:20:05Z" for UTC seconds, and back; false for anything else.
QByteArray FormatReviewTime(qint64 utcSeconds);
bool ParseReviewTime(const char *text, qsizetype size, qint64 *utcSeconds);

class ReviewLog
{
public:
    explicit ReviewLog(const QString &path) : m_path(path) {}

    // Appends one review and syncs it to the disk. When that fails the review is kept
    // and written with the next append; the first failure of a run of them throws
    // AppError ("Unable to write to <path>. <reason>"), the rest are silent until an
    // append succeeds again.
    void Append(qint64 utcSeconds, int grade, const QString &entry);
    // Reviews kept in memory because their append failed.
    int Unwritten() const { return m_unwrittenCount; }

private:
    bool WriteUnwritten(QString *error);

    QString m_path;
    QByteArray m_unwritten;
    int m_unwrittenCount = 0;
    bool m_failureShown = false;
};
