#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ZipArchive;

// Word list lines from a flash-card package (.apkg, .colpkg): a ZIP holding the
// collection as an SQLite database, "collection.anki21b" (Zstandard), ".anki21" or
// ".anki2"; the newest present is read, since newer packages add an old-style
// placeholder. One line a note in the order of creation: the first field is the
// term, the second the translation (see CleanNoteField), media are ignored.
// Nothing is written to disk: the collection is unpacked in memory, within the
// archive's unpack limit. Throws FileFormatError.
QStringList ReadAnkiPackage(const ZipArchive &zip);

// The same lines joined with '\n', as the editor takes them.
QString ReadAnkiPackageText(const ZipArchive &zip);

// Whether the archive holds a collection.
bool IsAnkiPackage(const ZipArchive &zip);

// The lines of the notes in a collection database's bytes (what the package reader's
// fuzzer feeds damaged databases to). Throws FileFormatError.
QStringList ReadAnkiCollection(QByteArray database);
