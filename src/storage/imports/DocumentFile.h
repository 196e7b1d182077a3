#pragma once

#include <QString>
#include <QStringList>

class ZipArchive;

// Word list lines from a word processor's document, as the RTF reader gives them:
// every paragraph a line (a line break in it starts the next line, a tab stays a
// tab), and every row of a table one line with its cells joined by "#" (a cell's
// paragraphs joined by a blank, empty cells at the row's end left out). Headers,
// footers, notes, comments, text boxes and deleted text are not the list and are
// left out. Throws FileFormatError.

// An OOXML document (.docx, .docm, .dotx) whose main part is `documentPart`.
QStringList ReadOoxmlDocumentLines(const ZipArchive &zip, const QString &documentPart);

// An OpenDocument text (.odt, .ott).
QStringList ReadOdfTextLines(const ZipArchive &zip);
