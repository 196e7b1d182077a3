/*
 * Checks how flash-card packages are read as word lists, using packages that AnkiDeckBuilder
 * writes into each test's own temporary folder. The tests go through ReadWordFileText, the general
 * reader for word files, and compare either the resulting lines or the full error text. They cover
 * the order of notes, the choice among several collections, field clean-up, damaged or oversized
 * packages, missing files, and that reading leaves no files behind. The damaged packages are
 * mostly made by changing bytes of a good one.
 */
#include "AnkiDeckBuilder.h"
#include "AnkiPackage.h"
#include "AppError.h"
#include "FileFormatError.h"
#include "NoteFieldText.h"
#include "TempFolderTest.h"
#include "WordFileLines.h"
#include "WordListFile.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using AnkiDeck::Note;

// Notes as a user makes them, stored out of their order of creation.
const std::vector<Note> kNotes = {
    {1700000000300, {"<b>dog</b>", "собака[sound:dog.mp3]", "noun"}},
    {1700000000100, {"cat", "кошка&nbsp;<br>кот"}},
    {1700000000200, {"{{c1::Paris::city}} is in France", ""}},
    {1700000000400, {"C#", "язык <i>#1</i>"}},
    {1700000000500, {"only field"}},
    {1700000000600, {}},
};
// A "#" in a term is protected so that it does not split the entry; a note without
// text gives no line.
const QStringList kLines = {"cat#кошка кот", "Paris is in France", "dog#собака", "C\uFF03#язык #1", "only field"};

// Adds to the temporary folder a short way to read a file, used where a test expects an error and
// has no use for the lines.
class AnkiPackageTest : public TempFolderTest
{
protected:
    QString Read(const QString &path) const { return ReadWordFileText(path); }
};

// The ids in kNotes end in 300, 100, 200, 400, 500 and 600, so "cat" (100) must come first
// although "dog" is stored first. The third field, "noun", does not appear in the lines, and note
// 600, which has no fields, yields none.
TEST_F(AnkiPackageTest, ReadsNotesInOrderOfCreation)
{
    const QString legacy = PathOf("legacy.apkg");
    AnkiDeck::WriteLegacyPackage(legacy, kNotes);
    EXPECT_EQ(ReadWordFile(legacy), kLines);
    EXPECT_EQ(ReadWordFileText(legacy), kLines.join('\n'));

    // The newest collection wins over the placeholder that asks to update.
    const QString latest = PathOf("latest.colpkg");
    // If the reader took collection.anki2 here, the result would be the single line asking for an
    // update instead of kLines.
    AnkiDeck::WriteLatestPackage(latest, kNotes);
    EXPECT_EQ(ReadWordFile(latest), kLines);
}

// Each collection holds a different word, so the line that comes back tells which one was read.
// The newest stands last in the second case and first in the third, so neither taking the first
// member nor the last would pass both.
TEST_F(AnkiPackageTest, NewestCollectionOfThoseHeld)
{
    using AnkiDeck::Schema;
    const std::vector<Note> old = {{1, {"old", "старый"}}};
    const std::vector<Note> mid = {{1, {"mid", "средний"}}};
    const std::vector<Note> last = {{1, {"new", "новый"}}};
    struct Case
    {
        const char *name;
        std::vector<AnkiDeck::Member> members;
        const char *line;
    };
    // In the third case the newest collection is deflated on top of Zstandard, unlike in
    // WriteLatestPackage, so both layers have to be undone.
    const Case cases[] = {
        {"anki2 only", {{"collection.anki2", AnkiDeck::Collection(old, Schema::Legacy)}}, "old#старый"},
        {"anki21 over anki2",
         {{"collection.anki2", AnkiDeck::Collection(old, Schema::Legacy)},
          {"collection.anki21", AnkiDeck::Collection(mid, Schema::Legacy)}},
         "mid#средний"},
        {"anki21b over both, deflated",
         {{"collection.anki21b", AnkiDeck::ZstdCompress(AnkiDeck::Collection(last, Schema::Latest))},
          {"collection.anki21", AnkiDeck::Collection(mid, Schema::Legacy)},
          {"collection.anki2", AnkiDeck::Collection(old, Schema::Legacy)}},
         "new#новый"},
    };
    for (const Case &c : cases) {
        // The same path serves every case; WriteZip removes the previous package first.
        const QString path = PathOf("deck.apkg");
        AnkiDeck::WriteZip(path, c.members);
        EXPECT_EQ(ReadWordFile(path), QStringList{c.line}) << c.name;
    }
}

// Works on its own copy, so the caller's bytes stay intact for the next case. It overwrites as
// many bytes as it inserts, so the length and all later offsets stay the same.
QByteArray WithBytes(QByteArray bytes, qsizetype at, const QByteArray &replacement)
{
    bytes.replace(at, replacement.size(), replacement);
    return bytes;
}

// The ZIP with a 32-bit field of its one member's entry set to `value`, in the local
// header and in the directory alike (the reader finds a mismatch between them itself).
QByteArray WithEntryField(QByteArray zip, qsizetype localOffset, qsizetype centralOffset, quint32 value)
{
    // ZIP numbers are little-endian: 0x01020304 is written as 04 03 02 01. The searches stop at
    // the first signature, so in a package of several members only the first entry changes, here
    // collection.anki2.
    QByteArray field(4, '\0');
    for (int i = 0; i < 4; ++i)
        field[i] = char((value >> (8 * i)) & 0xFF);
    zip = WithBytes(zip, zip.indexOf("PK\x03\x04") + localOffset, field);
    return WithBytes(zip, zip.indexOf("PK\x01\x02") + centralOffset, field);
}

// The reverse of WithEntryField, reading the directory's copy only. It starts at the highest byte,
// so 04 03 02 01 gives 0x01020304. The cast to quint8 matters: a byte of 0xFF taken as a signed
// char would be -1 and set all the higher bits.
quint32 EntryField(const QByteArray &zip, qsizetype centralOffset)
{
    const qsizetype at = zip.indexOf("PK\x01\x02") + centralOffset;
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(zip[at + i]);
    return value;
}

// Damaged and hostile packages: each is a clear error naming the file, quickly.
TEST_F(AnkiPackageTest, DamagedPackagesAreErrors)
{
    using AnkiDeck::DatabaseOf;
    using AnkiDeck::Member;
    using AnkiDeck::Schema;
    const QByteArray collection = AnkiDeck::Collection(kNotes, Schema::Legacy);
    const QString good = PathOf("good.apkg");
    AnkiDeck::WriteLegacyPackage(good, kNotes);
    // The intact bytes that several cases below damage in copies. For dataAt, sizeof counts the
    // literal's closing zero, hence the -1: the 16 letters of the name are skipped and the data
    // begins right after them.
    const QByteArray goodZip = ReadBytes(good);
    // The deflated collection's data starts after its local header and name.
    const qsizetype dataAt = goodZip.indexOf("collection.anki2") + qsizetype(sizeof "collection.anki2") - 1;
    // Offsets of the checksum and the unpacked size in the local header and the directory.
    const quint32 crc = EntryField(goodZip, 16);
    // The directory holds the checksum at 16 and the unpacked size at 24, the local header the
    // same two at 14 and 22; the cases below pass them in pairs.
    const quint32 size = EntryField(goodZip, 24);

    struct Case
    {
        const char *name;
        // Writes the package to the given path, and runs only when the loop reaches the case.
        std::function<void(const QString &)> write;
        // Only the start of the reason, so a case can leave open the details that follow, such as
        // a library's own words after "damaged (".
        const char *reason;
    };
    // The members are captured by copy because the returned function runs after this call has
    // ended. The password is kept as a bare pointer, so it has to be a string literal or live as
    // long.
    const auto zipOf = [](std::vector<Member> members, const char *password = nullptr) {
        return [members, password](const QString &path) { AnkiDeck::WriteZip(path, members, password); };
    };
    const auto bytesOf = [](QByteArray bytes) {
        // ASSERT_TRUE returns without a value, so it may stand only in a function returning void,
        // as this inner one does. The file is closed when the function ends, before the package is
        // read.
        return [bytes](const QString &path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
    };
    // Damage sits at different depths. Changed Zstandard or database bytes are zipped anew, so the
    // ZIP's checksum is right and only the inner layer can notice. The overwritten page starts at
    // byte 100, just after SQLite's file header, so the file still passes for a database. The
    // zeros of the deflate bomb shrink about a thousandfold, far beyond the hundredfold that is
    // allowed. The endless view would never finish if it were queried, so it has to be refused
    // beforehand.
    const Case cases[] = {
        {"cut in half", bytesOf(goodZip.left(goodZip.size() / 2)), "It is not a ZIP archive, so no flash-card package"},
        {"damaged compressed data", bytesOf(WithBytes(goodZip, dataAt + 40, QByteArray(64, '\x55'))),
         "The package is damaged ("},
        {"checksum wrong", bytesOf(WithEntryField(goodZip, 14, 16, crc ^ 1)), "The package is damaged (CRC error)"},
        {"unpacked size said larger", bytesOf(WithEntryField(goodZip, 22, 24, size + 1)),
         "The package is damaged (the collection is shorter than the package says)"},
        {"unpacked size said smaller", bytesOf(WithEntryField(goodZip, 22, 24, size - 1)),
         "The package is damaged (the collection is longer than the package says)"},
        {"a ZIP of something else", zipOf({{"readme.txt", "hello"}}), "It is not a word list: it looks like a ZIP archive"},
        {"encrypted", zipOf({{"collection.anki2", collection}}, "secret"), "The package is encrypted"},
        {"deflate bomb", zipOf({{"collection.anki2", QByteArray(40 * 1024 * 1024, '\0')}}),
         "Its collection unpacks to more than 4 MB, over 100 times the size of the package (or 2 GB); the package "
         "is damaged or made to exhaust memory"},
        {"Zstandard bomb",
         zipOf({{"collection.anki21b", AnkiDeck::ZstdCompress(QByteArray(64 * 1024 * 1024, '\0')), false}}),
         "Its collection unpacks to more than"},
        {"damaged Zstandard data",
         zipOf({{"collection.anki21b", WithBytes(AnkiDeck::ZstdCompress(collection), 20, QByteArray(16, 'x'))}}),
         "The package is damaged ("},
        {"Zstandard data cut short",
         zipOf({{"collection.anki21b", AnkiDeck::ZstdCompress(collection).chopped(100)}}),
         "The package is damaged ("},
        {"not a database", zipOf({{"collection.anki2", QByteArray("not a database").repeated(100)}}),
         "Its collection is no SQLite database"},
        {"database page overwritten", zipOf({{"collection.anki2", WithBytes(collection, 100, QByteArray(3000, '\xFF'))}}),
         "Its collection cannot be read (database disk image is malformed)"},
        {"database cut short", zipOf({{"collection.anki2", collection.left(collection.size() / 3)}}),
         "Its collection cannot be read ("},
        {"no notes table", zipOf({{"collection.anki2", DatabaseOf("CREATE TABLE col (id integer primary key)")}}),
         "Its collection holds no notes"},
        {"notes without fields column",
         zipOf({{"collection.anki2", DatabaseOf("CREATE TABLE notes (id integer primary key)")}}),
         "Its collection cannot be read (no such column: flds)"},
        {"endless notes view",
         zipOf({{"collection.anki2",
                 DatabaseOf("CREATE VIEW notes AS WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n) "
                            "SELECT id, 'x' AS flds FROM n")}}),
         "Its collection's notes are not kept as a table"},
    };
    for (const Case &c : cases) {
        const QString path = PathOf("bad.apkg");
        // If writing a case fails, the package of the case before must not be read in its place.
        QFile::remove(path);
        c.write(path);
        // Started after the package is written, so building the big bombs does not count towards
        // the five seconds.
        QElapsedTimer timer;
        timer.start();
        // When nothing is thrown, ErrorOf returns "no error", which does not match the expected
        // beginning and so fails the case.
        const QString error = ErrorOf([&] { Read(path); });
        EXPECT_TRUE(error.startsWith("Cannot open file \"" + path + "\". " + c.reason)) << c.name << ": " << error.toStdString();
        EXPECT_LT(timer.elapsed(), 5000) << c.name;
    }
}

// Plain fields are decoded without the cleaner; at every edge of what counts as plain
// (blanks, separators, byte sequences of each length) a field reads as the cleaner
// makes it, as term and as translation.
TEST_F(AnkiPackageTest, FieldsReadAsTheCleanerMakesThem)
{
    // U+0080 and U+00BF are the first and last characters whose UTF-8 begins with the byte C2, and
    // U+00C0 is the first with C3. The Japanese text takes three bytes a character and the emoji
    // four. No field holds a "#", which would be replaced as in kLines.
    const QStringList fields = {
        "слово", "café à la carte", "ÀÿĀ ßø", "Ωμέγα", "a b", "a  b", " lead", "trail ", "a\tb", "a:b",
        QString::fromUtf8("no\u00A0break"), QString::fromUtf8("\u0080\u00BF"), QString::fromUtf8("\u00C0"),
        QString::fromUtf8("日本語"), QString::fromUtf8("a\u2028b"), QString::fromUtf8("\U0001F600 smile"),
        "x&amp;y", "", " ",
    };
    std::vector<Note> notes;
    QStringList expected;
    // Rising ids make the order of reading the order of this list.
    qint64 id = 1700000000000;
    for (const QString &field : fields) {
        const QString clean = CleanNoteField(field);
        notes.push_back({id++, {field, "перевод"}});
        // The field as term. Should its clean form be empty, the line is still expected and begins
        // with "#".
        expected.append(clean + "#перевод");
        notes.push_back({id++, {"слово", field}});
        // The field as translation. An empty clean form leaves the term alone, with no "#" after
        // it.
        expected.append(clean.isEmpty() ? QStringLiteral("слово") : "слово#" + clean);
    }
    const QString path = PathOf("fields.apkg");
    AnkiDeck::WriteLatestPackage(path, notes);
    EXPECT_EQ(ReadWordFile(path), expected);
    EXPECT_EQ(ReadWordFileText(path), expected.join('\n'));
}

// The limit is a hundred times the package's size, up to 2 GB: 1000 bytes allow 100000, and 20
// million allow 2000 million, still just below the cap of 2147483648. For 2^40 bytes the cap
// applies.
TEST_F(AnkiPackageTest, UnpackLimitFollowsThePackage)
{
    EXPECT_EQ(ZipUnpackLimit(1000), 100000);
    EXPECT_EQ(ZipUnpackLimit(20'000'000), 2'000'000'000);
    EXPECT_EQ(ZipUnpackLimit(qint64(1) << 40), qint64(2) << 30);
}

// A path that cannot be opened gets the system's own reason, not a message about a damaged
// package, and so does a folder whose name ends in .apkg.
TEST_F(AnkiPackageTest, MissingPackageIsTheUsualError)
{
    const QString path = PathOf("missing.apkg");
    EXPECT_EQ(ErrorOf([&] { Read(path); }), "Cannot open file \"" + path + "\". No such file or directory");
    const QString folder = PathOf("folder.apkg");
    QDir().mkdir(folder);
    EXPECT_EQ(ErrorOf([&] { Read(folder); }), "Cannot open file \"" + folder + "\". Is a directory");
}

// Reading unpacks in memory: the temporary folder holds nothing new afterwards.
TEST_F(AnkiPackageTest, NothingExtractedToDisk)
{
    const QString path = PathOf("deck.apkg");
    AnkiDeck::WriteLatestPackage(path, kNotes);
    // A temporary folder of this test's own: other tests running beside it write to the
    // shared one.
    const QString temporary = PathOf("tmp");
    ASSERT_TRUE(QDir().mkdir(temporary));
    // qgetenv returns an empty value both for an unset variable and for an empty one, so whether
    // it was set is remembered separately.
    const bool hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray oldTmpDir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    // Shows that the redirection took effect; otherwise an empty folder at the end would prove
    // nothing.
    ASSERT_EQ(QDir::tempPath(), temporary);
    const QStringList lines = ReadWordFile(path);
    // Put back before the lines are compared, because a failing ASSERT_EQ leaves the test at once
    // and the variable belongs to the whole process.
    hadTmpDir ? qputenv("TMPDIR", oldTmpDir) : qunsetenv("TMPDIR");
    ASSERT_EQ(lines, kLines);
    // Also catches a file left beside the package. The "tmp" folder is not listed, since only
    // files are asked for.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"deck.apkg"});
    // Hidden entries are included so that a temporary file whose name starts with a dot is found
    // too.
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

} // namespace
