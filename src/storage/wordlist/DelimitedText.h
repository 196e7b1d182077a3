#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// Word list lines from comma-, semicolon- or tab-separated text (RFC 4180 quoting):
// the first column is the term, the second the translation ("term#translation", or
// the term alone when the translation is empty), further columns are dropped. Line
// breaks inside quotes become a blank. Header lines as a flash-card program writes
// them ("#separator:tab", "#html:true", "#columns:...", "#deck column:3"...) are
// honoured. `separator` is used when no header names one; a null QChar detects it.
// A "#" in the term becomes the fullwidth number sign (see ProtectTermHashes); `hashes`
// counts them. Throws FileFormatError for a quoted field that is never closed.
QStringList ReadDelimitedWordLines(QStringView text, QChar separator = QChar(), qsizetype *hashes = nullptr);

// Whether text begins with such a header line (a "#separator:" or "#html:" line).
bool StartsWithDelimitedHeader(QStringView text);

// The lines as UTF-8 records of two columns, term and translation (empty for a line
// without "#"): tab-separated with '\n' after each record, or RFC 4180 CSV with
// CR LF; fields are quoted where the separator, a quote or a line break needs it. A
// fullwidth number sign in the term is written as the "#" it stands for.
QByteArray WriteDelimitedWordLines(const QStringList &lines, QChar separator);
