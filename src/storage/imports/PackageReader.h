#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

// Word list lines from a ZIP archive, whatever the file's name: what the archive
// holds says what it is. A flash-card package (a collection inside), an OOXML
// workbook or document, an OpenDocument spreadsheet or text; any other archive is
// refused ("It is not a word list: it looks like a ZIP archive"). `file` is open for
// reading. Throws FileFormatError with the reason.
QStringList ReadPackageLines(QIODevice &file);

// The same lines joined with '\n', as the editor takes them.
QString ReadPackageText(QIODevice &file);
