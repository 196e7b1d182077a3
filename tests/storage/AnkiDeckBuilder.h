#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Flash-card packages as the program that makes them writes them: the collection an
// SQLite database with its `col`, `notes` and `cards` tables, zipped with what else
// a package holds. For the tests and the benchmark.
namespace AnkiDeck {

struct Note
{
    qint64 id;          // creation time in milliseconds; the notes' order
    QStringList fields; // joined with the unit separator
};

enum class Schema {
    Legacy, // collection.anki2 / .anki21: note types and decks as JSON in `col`
    Latest, // collection.anki21b: note types, decks and tags in tables of their own
};

// The collection database's bytes.
QByteArray Collection(const std::vector<Note> &notes, Schema schema);

// The bytes of a database made by running `sql` in an empty one.
QByteArray DatabaseOf(const char *sql);

QByteArray ZstdCompress(const QByteArray &bytes);

struct Member
{
    QString name;
    QByteArray bytes;
    bool deflate = true;   // else stored
};

// Writes a ZIP of the members; `password` encrypts them (traditional ZIP encryption).
void WriteZip(const QString &path, const std::vector<Member> &members, const char *password = nullptr);

// A package as exported: the legacy collection deflated, or the latest one
// compressed with Zstandard and stored beside the placeholder old collection.
void WriteLegacyPackage(const QString &path, const std::vector<Note> &notes);
void WriteLatestPackage(const QString &path, const std::vector<Note> &notes);

} // namespace AnkiDeck
