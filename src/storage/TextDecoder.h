#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Decodes a plain-text file: a byte-order mark decides first (UTF-8, UTF-16 LE/BE),
// then valid UTF-8, else a detected legacy code page (Windows-1251 when unsure).
QString DecodePlainText(const QByteArray &bytes);

// Splits text at CR, LF and CR LF.
QStringList SplitLines(const QString &text);
