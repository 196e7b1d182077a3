/*
 * Builds flash-card packages from nothing, for tests that need known content. `Collection` fills
 * an in-memory SQLite database with one row in `notes` and one in `cards` for each note, and
 * `SerializeAndClose` turns that database into bytes. The package writers hand these bytes to
 * `WriteZip` as members, after `ZstdCompress` in the case of the latest schema. The functions
 * share no state, and a failed step that is checked ends in a `std::runtime_error`.
 */
#include "AnkiDeckBuilder.h"

#include <QFile>

#include <sqlite3.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>
#include <string>

namespace AnkiDeck {
namespace {

// Created for both schemas: the latest one adds kLatestTables on top, so `col`, `notes` and
// `cards` exist either way. `sfld` is declared integer yet receives text; SQLite then keeps "cat"
// as text but turns "12" into the number 12.
const char kLegacySchema[] = R"(
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,
  scm integer not null, ver integer not null, dty integer not null, usn integer not null,
  ls integer not null, conf text not null, models text not null, decks text not null,
  dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,
  mod integer not null, usn integer not null, tags text not null, flds text not null,
  sfld integer not null, csum integer not null, flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,
  ord integer not null, mod integer not null, usn integer not null, type integer not null,
  queue integer not null, due integer not null, ivl integer not null, factor integer not null,
  reps integer not null, lapses integer not null, left integer not null, odue integer not null,
  odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,
  ease integer not null, ivl integer not null, lastIvl integer not null, factor integer not null,
  time integer not null, type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
CREATE INDEX ix_notes_usn on notes (usn);
CREATE INDEX ix_cards_usn on cards (usn);
CREATE INDEX ix_revlog_usn on revlog (usn);
CREATE INDEX ix_cards_nid on cards (nid);
CREATE INDEX ix_cards_sched on cards (did, queue, due);
CREATE INDEX ix_revlog_cid on revlog (cid);
CREATE INDEX ix_notes_csum on notes (csum);
)";

// What the newer versions add: their tables compare names with a collation of their
// own, which a reader has to provide.
const char kLatestTables[] = R"(
CREATE TABLE deck_config (id integer PRIMARY KEY NOT NULL, name text NOT NULL,
  mtime_secs integer NOT NULL, usn integer NOT NULL, config blob NOT NULL);
CREATE TABLE config (KEY text NOT NULL PRIMARY KEY, usn integer NOT NULL,
  mtime_secs integer NOT NULL, val blob NOT NULL) without rowid;
CREATE TABLE fields (ntid integer NOT NULL, ord integer NOT NULL, name text NOT NULL COLLATE unicase,
  config blob NOT NULL, PRIMARY KEY (ntid, ord)) without rowid;
CREATE UNIQUE INDEX idx_fields_name_ntid ON fields (name, ntid);
CREATE TABLE templates (ntid integer NOT NULL, ord integer NOT NULL, name text NOT NULL COLLATE unicase,
  mtime_secs integer NOT NULL, usn integer NOT NULL, config blob NOT NULL, PRIMARY KEY (ntid, ord)) without rowid;
CREATE TABLE notetypes (id integer NOT NULL PRIMARY KEY, name text NOT NULL COLLATE unicase,
  mtime_secs integer NOT NULL, usn integer NOT NULL, config blob NOT NULL);
CREATE UNIQUE INDEX idx_notetypes_name ON notetypes (name);
CREATE TABLE decks (id integer PRIMARY KEY NOT NULL, name text NOT NULL COLLATE unicase,
  mtime_secs integer NOT NULL, usn integer NOT NULL, common blob NOT NULL, kind blob NOT NULL);
CREATE UNIQUE INDEX idx_decks_name ON decks (name);
CREATE TABLE tags (tag text NOT NULL PRIMARY KEY COLLATE unicase, usn integer NOT NULL,
  collapsed boolean NOT NULL, config blob NULL) without rowid;
)";

// The same id is written out in the `models` JSON and in the inserts into `notetypes` and
// `fields`, so a change here has to be made there too, or the notes would point at a note type the
// collection does not hold.
constexpr qint64 kBasicNoteType = 1342697561419;

// SQLite passes lengths in bytes and does not promise a closing zero, so both lengths go to
// fromUtf8. Only the sign of the result matters: "Basic" and "basic" give 0, so a unique index
// over such a column refuses the second.
int CompareUnicase(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return QString::fromUtf8(static_cast<const char *>(a), lengthA)
        .compare(QString::fromUtf8(static_cast<const char *>(b), lengthB), Qt::CaseInsensitive);
}

// DONE and ROW are how sqlite3_step reports success, which lets one check serve stepping as well
// as opening, preparing and executing. The message belongs to the connection's latest call, so
// check a code before making the next call.
void Check(sqlite3 *db, int code)
{
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// sqlite3_exec runs all the statements in the string and stops at the first that fails, so a whole
// schema goes in with one call.
void Exec(sqlite3 *db, const char *sql)
{
    Check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// The in-memory database's bytes, as its file would hold them.
QByteArray SerializeAndClose(sqlite3 *db)
{
    sqlite3_int64 size = 0;
    // Without flags SQLite returns a copy from its own allocator. QByteArray copies it once more,
    // so the buffer can go back through sqlite3_free and the connection can be closed before
    // returning.
    unsigned char *bytes = sqlite3_serialize(db, "main", &size, 0);
    QByteArray database(reinterpret_cast<const char *>(bytes), qsizetype(size));
    sqlite3_free(bytes);
    sqlite3_close(db);
    return database;
}

} // namespace

QByteArray Collection(const std::vector<Note> &notes, Schema schema)
{
    sqlite3 *db = nullptr;
    Check(db, sqlite3_open(":memory:", &db));
    // Has to precede kLatestTables, whose indexes need the collation as soon as they are created.
    // It is registered on this connection only and does not become part of the serialized bytes.
    sqlite3_create_collation(db, "unicase", SQLITE_UTF8, nullptr, CompareUnicase);
    // The page size can be chosen only while the database is still empty, hence before the first
    // CREATE TABLE.
    Exec(db, "PRAGMA page_size = 4096");
    Exec(db, kLegacySchema);
    const bool latest = schema == Schema::Latest;
    Exec(db, "BEGIN");
    {
        // The latest schema keeps note types and decks out of `col`, whose JSON columns stay empty.
        const std::string models = latest ? "" : R"({"1342697561419": {"name": "Basic", "flds": [{"name": "Front"}, {"name": "Back"}]}})";
        const std::string decks = latest ? "" : R"({"1": {"name": "Default"}})";
        // The JSON is pasted between single quotes without escaping, which works because it holds
        // none itself. `ver` becomes 18 or 11 to match the tables present.
        const std::string sql = "INSERT INTO col VALUES (1, 1700000000, 1700000000000, 1700000000000, "
            + std::string(latest ? "18" : "11") + ", 0, 0, 0, '{}', '" + models + "', '" + decks + "', '{}', '{}')";
        Exec(db, sql.c_str());
    }
    // Repeats in tables what the legacy JSON says: one note type with the fields Front and Back,
    // and deck 1. The empty blobs satisfy NOT NULL, and the tag is the one every note below
    // carries.
    if (latest) {
        Exec(db, kLatestTables);
        Exec(db, "INSERT INTO notetypes VALUES (1342697561419, 'Basic', 0, 0, x'')");
        Exec(db, "INSERT INTO fields VALUES (1342697561419, 0, 'Front', x''), (1342697561419, 1, 'Back', x'')");
        Exec(db, "INSERT INTO decks VALUES (1, 'Default', 0, 0, x'', x'')");
        Exec(db, "INSERT INTO tags VALUES ('vocabulary', 0, 0, NULL)");
    }
    sqlite3_stmt *note = nullptr;
    sqlite3_stmt *card = nullptr;
    // Each card goes to deck 1, the Default deck inserted above.
    Check(db, sqlite3_prepare_v2(db, "INSERT INTO notes VALUES (?, ?, ?, ?, -1, ' vocabulary ', ?, ?, ?, 0, '')",
                                 -1, &note, nullptr));
    Check(db, sqlite3_prepare_v2(db, "INSERT INTO cards VALUES (?, ?, 1, 0, ?, -1, 0, 0, ?, 0, 0, 0, 0, 0, 0, 0, 0, '')",
                                 -1, &card, nullptr));
    qint64 position = 0;
    for (const Note &n : notes) {
        const QByteArray fields = n.fields.join(QChar(0x1F)).toUtf8();
        // value(0) gives an empty string for a note without fields, where indexing would be out of
        // range.
        const QByteArray sortField = n.fields.value(0).toUtf8();
        // Base 36 keeps the text short and, like the id, different for each note; id 36 becomes
        // "10".
        const QByteArray guid = QByteArray::number(n.id, 36);
        sqlite3_bind_int64(note, 1, n.id);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on this
        // pass's local byte arrays.
        sqlite3_bind_text(note, 2, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(note, 3, kBasicNoteType);
        // Milliseconds to seconds: 1700000000300 becomes 1700000000.
        sqlite3_bind_int64(note, 4, n.id / 1000);
        sqlite3_bind_text(note, 5, fields.constData(), int(fields.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(note, 6, sortField.constData(), int(sortField.size()), SQLITE_TRANSIENT);
        // The mask keeps the low 28 bits, so the number is never negative. The index on `csum` is
        // not unique, so two notes may share a value.
        sqlite3_bind_int64(note, 7, qHash(sortField) & 0xFFFFFFF);
        Check(db, sqlite3_step(note));
        // A stepped statement must be reset before it takes new values. Two notes with the same id
        // break the primary key, and the step above throws.
        sqlite3_reset(note);
        // One card per note. Its id may equal the next note's id without harm, since the tables
        // have separate keys.
        sqlite3_bind_int64(card, 1, n.id + 1);
        sqlite3_bind_int64(card, 2, n.id);
        sqlite3_bind_int64(card, 3, n.id / 1000);
        // Counts 1, 2, 3 in the order of the vector, not of the ids.
        sqlite3_bind_int64(card, 4, ++position);
        Check(db, sqlite3_step(card));
        sqlite3_reset(card);
    }
    // sqlite3_close refuses a connection that still has statements, so both go before
    // SerializeAndClose.
    sqlite3_finalize(note);
    sqlite3_finalize(card);
    Exec(db, "COMMIT");
    return SerializeAndClose(db);
}

// Registers no collation, so `sql` cannot build an index that uses `unicase`.
QByteArray DatabaseOf(const char *sql)
{
    sqlite3 *db = nullptr;
    Check(db, sqlite3_open(":memory:", &db));
    Exec(db, sql);
    return SerializeAndClose(db);
}

QByteArray ZstdCompress(const QByteArray &bytes)
{
    // The bound is the largest size the result can have, so the buffer cannot be too small; it is
    // cut to the real length afterwards. Empty input still gives a complete frame, not empty
    // output.
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(bytes.size()))), Qt::Uninitialized);
    const size_t size = ZSTD_compress(out.data(), size_t(out.size()), bytes.constData(), size_t(bytes.size()), 3);
    // The return value is either a length or an error code in the same type, so it must be tested
    // before it is used as a length.
    if (ZSTD_isError(size))
        throw std::runtime_error(ZSTD_getErrorName(size));
    out.truncate(qsizetype(size));
    return out;
}

void WriteZip(const QString &path, const std::vector<Member> &members, const char *password)
{
    QFile::remove(path);
    zipFile archive = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!archive)
        throw std::runtime_error("cannot create " + path.toStdString());
    for (const Member &m : members) {
        // Left zeroed, so the current time does not get into the archive.
        zip_fileinfo info{};
        // Traditional encryption needs the checksum of the plain bytes up front.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(m.bytes.constData()), uInt(m.bytes.size()));
        // Bit 11: the name is UTF-8.
        int code = zipOpenNewFileInZip4_64(archive, m.name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0,
                                           nullptr, m.deflate ? Z_DEFLATED : 0, Z_DEFAULT_COMPRESSION, 0,
                                           -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password, crc, 0,
                                           1 << 11, 0);
        // Each step runs only if the one before succeeded, so `code` keeps the first failure.
        if (code == ZIP_OK)
            code = zipWriteInFileInZip(archive, m.bytes.constData(), unsigned(m.bytes.size()));
        if (code == ZIP_OK)
            code = zipCloseFileInZip(archive);
        // Closing releases the file handle; its result is ignored because the earlier failure is
        // the one to report.
        if (code != ZIP_OK) {
            zipClose(archive, nullptr);
            throw std::runtime_error("cannot write " + m.name.toStdString() + " into " + path.toStdString());
        }
    }
    // Closing writes the ZIP's directory, without which the file is no archive, so a failure here
    // counts as much as one while writing a member.
    if (zipClose(archive, nullptr) != ZIP_OK)
        throw std::runtime_error("cannot close " + path.toStdString());
}

void WriteLegacyPackage(const QString &path, const std::vector<Note> &notes)
{
    WriteZip(path, {{"collection.anki2", Collection(notes, Schema::Legacy)}, {"media", "{}"}});
}

void WriteLatestPackage(const QString &path, const std::vector<Note> &notes)
{
    // A valid legacy collection with a single note, so a reader that picks the wrong member
    // returns this sentence instead of failing.
    const std::vector<Note> placeholder = {
        {1, {"Please update to the latest Anki version, then import the .colpkg/.apkg file again.", ""}}};
    // `false` stores a member as it is; the Zstandard data would gain next to nothing from
    // deflate.
    WriteZip(path, {{"collection.anki2", Collection(placeholder, Schema::Legacy)},
                    {"collection.anki21b", ZstdCompress(Collection(notes, Schema::Latest)), false},
                    {"meta", QByteArray("\x08\x03", 2), false},
                    {"media", ZstdCompress(QByteArray()), false}});
}

} // namespace AnkiDeck
