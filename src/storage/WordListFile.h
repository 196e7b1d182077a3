#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The lines of a word list file's bytes: RTF paragraphs, or plain text when the
// bytes are not RTF.
QStringList DecodeWordFile(const QByteArray &bytes);

// Reads a word list file. What it is comes from its name: a ZIP archive (.apkg,
// .colpkg, .xlsx, .ods, .docx, .odt and their kin; what it holds then decides, see
// ReadPackageLines), a spreadsheet's rows (.csv, .tsv, and a .txt file whose lines hold
// tabs but no "#"), else RTF, or plain text when the bytes are not RTF. Throws AppError "Cannot open file \"<path>\". <reason>"
// or "Failed to Load Stream"; a package or spreadsheet that cannot be read gives the
// first with what is wrong as the reason.
QStringList ReadWordFile(const QString &path);

// The lines of a word list file joined with '\n', as the editor takes them; the
// kinds of file as for ReadWordFile. The file
// is read in chunks and never held whole when it is RTF; `seen` gets each chunk of its
// bytes in order as it is read. The same errors as ReadWordFile.
QString ReadWordFileText(const QString &path,
                         const std::function<void(QByteArrayView)> &seen = {});

// The file's bytes as they are; the same errors as ReadWordFile.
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
