#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lines of a word list file's bytes: RTF paragraphs, or plain text when the
// bytes are not RTF.
QStringList DecodeWordFile(const QByteArray &bytes);

// Reads a word list file. Throws AppError "Cannot open file \"<path>\". <reason>"
// or "Failed to Load Stream".
QStringList ReadWordFile(const QString &path);

// Writes the lines as RTF, atomically. Throws AppError "Cannot create file
// \"<path>\". <reason>" or "Failed to Save Stream".
void WriteWordFile(const QString &path, const QStringList &lines);
