#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFile;

// Word list lines from a flash-card package (.apkg, .colpkg): a ZIP holding the
// collection as an SQLite database, "collection.anki21b" (Zstandard), ".anki21" or
// ".anki2"; the newest present is read, since newer packages add an old-style
// placeholder. One line a note in the order of creation: the first field is the
// term, the second the translation (see CleanNoteField), media are ignored.
// Nothing is written to disk: the collection is unpacked in memory, at most 100
// times the package's size and at most 2 GB.
// `file` is open for reading. Throws FileFormatError.
QStringList ReadAnkiPackage(QFile &file);

// The same lines joined with '\n', as the editor takes them.
QString ReadAnkiPackageText(QFile &file);

// The lines of the notes in a collection database's bytes. Throws FileFormatError.
QStringList ReadAnkiCollection(QByteArray database);

// The most a collection may unpack to from a package of that many bytes.
qint64 AnkiUnpackLimit(qint64 packageSize);
