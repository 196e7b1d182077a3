#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The lines of a word list file's bytes: RTF paragraphs, or plain text when the
// bytes are not RTF.
QStringList DecodeWordFile(const QByteArray &bytes);

// What a read changed in the lines it gives, for the user to be told once.
struct WordFileReadNotes
{
    // "#" inside terms of decks and spreadsheets, written as the fullwidth number sign
    qsizetype protectedHashes = 0;
};

// The notice for the user about the notes, or empty when there is nothing to say.
QString WordFileReadNotice(const WordFileReadNotes &notes);

// How far a read has come: the bytes read and decoded so far and the file's size.
// Returns false to stop the read, which then throws WordFileReadCancelled.
using WordFileReadProgress = std::function<bool(qint64 done, qint64 total)>;

// Thrown when the progress function asked to stop; no error for the user.
struct WordFileReadCancelled
{
};

// Reads a word list file: its lines joined with '\n', as the editor takes them. What
// it is comes from its content, never from its name: RTF, plain text in any encoding
// (see DecodePlainText), a ZIP (a flash-card package, workbook or document, whatever
// its name: see ReadPackageText), else no word list. Plain text is a spreadsheet's
// rows for .csv and .tsv, and for a .txt file whose rows are columns (see IsTabTable)
// or that begins with a flash-card program's export header. The file is read in chunks
// and never held whole when it is RTF; `seen` gets each chunk of its bytes in order as
// it is read. A file larger than WordFileSizeLimit is refused unread (TooLargeReason).
// Only a regular file is read: anything else is refused at once (NotRegularFileReason).
// A file that cannot be opened or read throws FileReadError. Throws AppError "Cannot open file \"<path>\". <reason>" or "Failed to
// Load Stream"; a file that is no word list gives the first with "It is not a word
// list: it looks like ..." as the reason, a package or spreadsheet that cannot be read
// what is wrong with it.
QString ReadWordFileText(const QString &path,
                         const std::function<void(QByteArrayView)> &seen = {},
                         WordFileReadNotes *notes = nullptr, const WordFileReadProgress &progress = {});

// The largest file ReadWordFileText reads: 256 MB, less when a quarter of the memory
// the system has available is less. Its text takes twice its size and more.
qint64 WordFileSizeLimit();

// The largest file the editor takes: 64 MB, less when a sixteenth of the memory the
// system has available is less. A text edit holds about 15 times a file's size (a
// 200 MB list: 3 GB, and 100 s to fill it).
qint64 EditorFileSizeLimit();

// "It is too large: <size> MB, the limit is <limit> MB", in the interface language.
QString TooLargeReason(qint64 size, qint64 limit);

// "Cannot open file "<path>". " and TooLargeReason.
AppError TooLargeError(const QString &path, qint64 size, qint64 limit);

// Whether the text holds a line with anything but blanks on it: an entry.
bool HoldsEntries(QStringView text);

// "Cannot open file "<path>". It holds no entries": a file whose list is empty is
// not taken in place of the editor's.
AppError NoEntriesError(const QString &path);

// Reads a word list file as ReadWordFileText does, giving its text to `take` in parts,
// in order: a plain-text list in Unicode is decoded a part at a time (each part but the
// last ends after a line feed), so that no more than its bytes and one part are held;
// any other file is read whole and given as one part. The same errors.
void ReadWordFileParts(const QString &path, const std::function<void(QStringView part)> &take,
                       WordFileReadNotes *notes = nullptr);

// Whether tab-separated text is a table: lines with tabs and no "#", or every
// non-empty line with the same number of tabs and no "#" before the first one.
bool IsTabTable(QStringView text);

// The file's bytes as they are; the same errors as ReadWordFileText.
QByteArray ReadFileBytes(const QString &path);

// Replaces the file with the bytes atomically; the same errors as WriteWordFile.
void WriteFileBytes(const QString &path, const QByteArray &bytes);

// Writes the lines as RTF, every line a paragraph, atomically. Throws AppError
// "Cannot create file \"<path>\". <reason>" when the file cannot be created or
// replaced (the writing happens inside that step).
void WriteWordFile(const QString &path, const QStringList &lines);

// Writes the lines as UTF-8 text, every line followed by '\n', atomically; the
// same errors as WriteWordFile.
void WriteTextWordFile(const QString &path, const QStringList &lines);

// Writes the lines as UTF-8 rows of term and translation, tab-separated or CSV by
// the separator, atomically; the same errors as WriteWordFile.
void WriteDelimitedWordFile(const QString &path, const QStringList &lines, QChar separator);
