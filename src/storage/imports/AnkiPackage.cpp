#include "AnkiPackage.h"

#include "FileFormatError.h"
#include "NoteFieldText.h"
#include "ZipArchive.h"

#include <QStringDecoder>

#include <sqlite3.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr qint64 kChunk = 256 * 1024;

// Newest first: a package from a newer version also holds an old-style collection
// whose one note only asks the reader to update.
const char *const kCollectionNames[] = {"collection.anki21b", "collection.anki21", "collection.anki2"};

struct ZstdCloser
{
    void operator()(ZSTD_DStream *stream) const { ZSTD_freeDStream(stream); }
};
struct SqliteCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct StatementCloser
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

const QString kCollection = QStringLiteral("collection");

// Output room for a stream of unknown size: doubled each time, never past the limit.
void Grow(QByteArray &output, qint64 used, qint64 limit)
{
    if (used < output.size())
        return;
    if (used > limit)
        ThrowUnpacksTooLarge(kCollection, limit);
    output.resize(qsizetype(std::min(limit + 1, std::max<qint64>(2 * used, kChunk))));
}

// A Zstandard-compressed collection, never unpacked beyond the limit. A frame that
// states its size is unpacked in one go straight into its place, which is several
// times faster than a stream; any other in a stream.
QByteArray ReadZstdMember(const QByteArray &compressed, qint64 limit)
{
    const QByteArrayView input(compressed);
    const unsigned long long stated = ZSTD_getFrameContentSize(input.data(), size_t(input.size()));
    if (stated == ZSTD_CONTENTSIZE_ERROR)
        ThrowDamagedPackage(QStringLiteral("the compressed collection is not in Zstandard form"));
    if (stated != ZSTD_CONTENTSIZE_UNKNOWN && stated > static_cast<unsigned long long>(limit))
        ThrowUnpacksTooLarge(kCollection, limit);
    if (stated != ZSTD_CONTENTSIZE_UNKNOWN
        && ZSTD_findFrameCompressedSize(input.data(), size_t(input.size())) == size_t(input.size())) {
        QByteArray output(qsizetype(stated), Qt::Uninitialized);
        const size_t size = ZSTD_decompress(output.data(), size_t(stated), input.data(), size_t(input.size()));
        if (ZSTD_isError(size))
            ThrowDamagedPackage(QString::fromLatin1(ZSTD_getErrorName(size)));
        if (size != stated)
            ThrowDamagedPackage(QStringLiteral("the compressed collection is shorter than it says"));
        return output;
    }

    const std::unique_ptr<ZSTD_DStream, ZstdCloser> stream(ZSTD_createDStream());
    if (!stream || ZSTD_isError(ZSTD_initDStream(stream.get())))
        throw std::bad_alloc();
    QByteArray output;
    qint64 outSize = 0;
    ZSTD_inBuffer in{input.data(), size_t(input.size()), 0};
    size_t pending = 1;
    // Until the input is used up and the decoder holds nothing back.
    while (in.pos < in.size || pending != 0) {
        Grow(output, outSize, limit);
        ZSTD_outBuffer out{output.data() + outSize, size_t(output.size() - outSize), 0};
        const size_t before = in.pos;
        pending = ZSTD_decompressStream(stream.get(), &out, &in);
        if (ZSTD_isError(pending))
            ThrowDamagedPackage(QString::fromLatin1(ZSTD_getErrorName(pending)));
        outSize += qint64(out.pos);
        if (outSize > limit)
            ThrowUnpacksTooLarge(kCollection, limit);
        if (out.pos == 0 && in.pos == before)
            break;
    }
    if (pending != 0 || in.pos < in.size)
        ThrowDamagedPackage(QStringLiteral("the compressed collection ends early"));
    output.truncate(outSize);
    return output;
}

int CompareUnicase(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const QString left = QString::fromUtf8(static_cast<const char *>(a), lengthA);
    const QString right = QString::fromUtf8(static_cast<const char *>(b), lengthB);
    return left.compare(right, Qt::CaseInsensitive);
}

// A hostile database can make a query run for ever (a view with an endless
// recursion, say); reading a real one costs far fewer steps than this.
struct StepBudget
{
    qint64 callsLeft;
};

int SpendSteps(void *budget)
{
    return --static_cast<StepBudget *>(budget)->callsLeft < 0 ? 1 : 0;
}

constexpr int kStepsPerCall = 1000;

[[noreturn]] void CollectionError(sqlite3 *db, int code)
{
    if (code == SQLITE_INTERRUPT)
        throw FileFormatError(QStringLiteral("Its collection takes too long to read; it is damaged"));
    if (code == SQLITE_NOMEM)
        throw std::bad_alloc();
    throw FileFormatError(QStringLiteral("Its collection cannot be read (%1)")
                              .arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code))));
}

// What a byte of a field's UTF-8 asks of the check below: nothing, a look at the next
// byte (a blank), or cleaning (markup, references, cloze and sound brackets, control
// characters, a "#" to protect in a term, and the lead bytes of U+00A0 and of U+2028
// and U+2029).
enum : unsigned char { kPlainByte, kBlankByte, kMarkupByte };

constexpr std::array<unsigned char, 256> kByteKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (int c = 0; c < 0x20; ++c)
        kinds[size_t(c)] = kMarkupByte;
    for (const unsigned char c : {'<', '&', '[', '{', '}', ':', '#', '\xC2', '\xE2'})
        kinds[c] = kMarkupByte;
    kinds[' '] = kBlankByte;
    return kinds;
}();

// Whether a field's UTF-8 needs no cleaning: no markup, no line break or other
// control character, no blank at an end or two in a row, no no-break or line separator.
bool IsPlainField(const char *bytes, qsizetype size)
{
    if (size > 0 && (bytes[0] == ' ' || bytes[size - 1] == ' '))
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char kind = kByteKinds[static_cast<unsigned char>(bytes[i])];
        // A blank is never the last byte here, so the next one is in the field.
        if (kind != kPlainByte && (kind == kMarkupByte || bytes[i + 1] == ' '))
            return false;
    }
    return true;
}

// A plain field (as above) of ASCII and two-byte sequences from U+00C0 on (Latin,
// Greek, Cyrillic and the like) decoded into `into` as it is checked; the end of what
// was written, or null when the field holds anything else, for the general path.
QChar *DecodeSimpleField(const char *bytes, qsizetype size, QChar *into)
{
    if (size > 0 && (bytes[0] == ' ' || bytes[size - 1] == ' '))
        return nullptr;
    const auto *at = reinterpret_cast<const unsigned char *>(bytes);
    const auto *const end = at + size;
    while (at < end) {
        const unsigned char c = *at;
        if (c < 0x80) {
            const unsigned char kind = kByteKinds[c];
            if (kind != kPlainByte && (kind == kMarkupByte || at[1] == ' '))
                return nullptr;
            *into++ = QLatin1Char(char(c));
            ++at;
            continue;
        }
        // Lead bytes C3 to DF and a continuation byte: never overlong, never a separator.
        if (c < 0xC3 || c > 0xDF || end - at < 2 || (at[1] & 0xC0) != 0x80)
            return nullptr;
        *into++ = QChar(char16_t(((c & 0x1F) << 6) | (at[1] & 0x3F)));
        at += 2;
    }
    return into;
}

// The notes' lines, as a list or as one text with '\n' between them (what the editor
// takes, written in place without a string for every line).
class LineWriter
{
public:
    explicit LineWriter(QStringList &lines) : m_lines(&lines) {}
    explicit LineWriter(QString &text) : m_text(&text) {}

    // "term#translation", or the term alone when the translation is empty.
    void Add(const char *term, qsizetype termSize, const char *translation, qsizetype translationSize)
    {
        if (termSize == 0 && translationSize == 0)
            return;
        QString &out = Start();
        const qsizetype at = out.size();
        // UTF-16 never needs more units than UTF-8 has bytes.
        out.resize(at + termSize + 1 + translationSize);
        QChar *end = DecodeSimpleField(term, termSize, out.data() + at);
        if (end && translationSize > 0) {
            *end++ = QLatin1Char('#');
            end = DecodeSimpleField(translation, translationSize, end);
        }
        if (!end && IsPlainField(term, termSize) && IsPlainField(translation, translationSize)) {
            end = m_utf8.appendToBuffer(out.data() + at, QByteArrayView(term, termSize));
            if (translationSize > 0) {
                *end++ = QLatin1Char('#');
                end = m_utf8.appendToBuffer(end, QByteArrayView(translation, translationSize));
            }
        }
        if (end) {
            out.truncate(end - out.constData());
            Finish();
            return;
        }
        out.truncate(at);
        if (!AppendNoteLine(out, QString::fromUtf8(term, termSize), QString::fromUtf8(translation, translationSize))) {
            // No line: the line break put before it goes too.
            out.truncate(m_text && m_count > 0 ? at - 1 : at);
            return;
        }
        Finish();
    }

    // A note without fields gives no line.
    void AddEmpty() {}

private:
    QString &Start()
    {
        if (!m_text)
            return m_line;
        if (m_count > 0)
            *m_text += QLatin1Char('\n');
        return *m_text;
    }

    void Finish()
    {
        ++m_count;
        if (m_lines)
            m_lines->append(std::exchange(m_line, QString()));
    }

    QStringList *m_lines = nullptr;
    QString *m_text = nullptr;
    QString m_line;
    qsizetype m_count = 0;
    QStringDecoder m_utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

// `database` is read in place and left as it is.
void ReadCollection(char *database, qint64 size, LineWriter &out);

// The name of the newest collection the package holds, or an empty string.
QString CollectionName(const ZipArchive &zip)
{
    for (const char *name : kCollectionNames) {
        if (zip.Contains(QLatin1String(name)))
            return QLatin1String(name);
    }
    return {};
}

QByteArray UnpackCollection(const ZipArchive &zip)
{
    const QString name = CollectionName(zip);
    if (name.isEmpty())
        throw FileFormatError(QStringLiteral("It is a ZIP archive but no flash-card package: it holds no "
                                             "collection.anki21b, collection.anki21 or collection.anki2"));
    QByteArray bytes = zip.Read(name, kCollection);
    if (name == QLatin1String(kCollectionNames[0]))
        return ReadZstdMember(bytes, zip.Limit());
    return bytes;
}

// A collection's notes as LineWriter writes them: a list of lines or one text.
template <typename Notes>
Notes CollectionNotes(QByteArray database)
{
    Notes notes;
    LineWriter out(notes);
    ReadCollection(database.data(), database.size(), out);
    return notes;
}

} // namespace

bool IsAnkiPackage(const ZipArchive &zip)
{
    return !CollectionName(zip).isEmpty();
}

QStringList ReadAnkiPackage(const ZipArchive &zip)
{
    return CollectionNotes<QStringList>(UnpackCollection(zip));
}

QString ReadAnkiPackageText(const ZipArchive &zip)
{
    return CollectionNotes<QString>(UnpackCollection(zip));
}

QStringList ReadAnkiCollection(QByteArray database)
{
    return CollectionNotes<QStringList>(std::move(database));
}

namespace {

void ReadCollection(char *database, qint64 size, LineWriter &out)
{
    static const char kMagic[] = "SQLite format 3";
    if (size < 512 || std::memcmp(database, kMagic, sizeof kMagic) != 0)
        throw FileFormatError(QStringLiteral("Its collection is no SQLite database"));

    sqlite3 *rawDb = nullptr;
    const int openCode = sqlite3_open_v2(":memory:", &rawDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, SqliteCloser> db(rawDb);
    if (openCode != SQLITE_OK)
        CollectionError(rawDb, openCode);
    // The schema of a file from elsewhere is not trusted: no functions with side
    // effects in views or triggers, and no writes into the database's own structure.
    sqlite3_db_config(rawDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(rawDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // No value read from it can be longer than the database unless something made it up.
    sqlite3_limit(rawDb, SQLITE_LIMIT_LENGTH,
                  int(std::min<qint64>(std::numeric_limits<int>::max(), size + 1024 * 1024)));
    // The schema's indexes on names use this collation; it must exist for the schema to load.
    sqlite3_create_collation(rawDb, "unicase", SQLITE_UTF8, nullptr, CompareUnicase);
    StepBudget budget{(size * 200 + 10'000'000) / kStepsPerCall};
    sqlite3_progress_handler(rawDb, kStepsPerCall, SpendSteps, &budget);

    // SQLite reads the bytes where they are; `database` outlives the connection.
    const int loaded = sqlite3_deserialize(rawDb, "main", reinterpret_cast<unsigned char *>(database),
                                           size, size, SQLITE_DESERIALIZE_READONLY);
    if (loaded != SQLITE_OK)
        CollectionError(rawDb, loaded);

    const auto prepare = [&](const char *sql) {
        sqlite3_stmt *statement = nullptr;
        const int code = sqlite3_prepare_v2(rawDb, sql, -1, &statement, nullptr);
        std::unique_ptr<sqlite3_stmt, StatementCloser> owned(statement);
        if (code != SQLITE_OK)
            CollectionError(rawDb, code);
        return owned;
    };

    // A real table: a view or a virtual table could produce rows without end.
    {
        const auto schema = prepare("SELECT type, sql FROM sqlite_schema WHERE lower(name) = 'notes'");
        const int code = sqlite3_step(schema.get());
        if (code == SQLITE_DONE)
            throw FileFormatError(QStringLiteral("Its collection holds no notes"));
        if (code != SQLITE_ROW)
            CollectionError(rawDb, code);
        const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(schema.get(), 0)));
        const QByteArray sql = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(schema.get(), 1)))
                                   .simplified().toUpper();
        if (type != "table" || !sql.startsWith("CREATE TABLE"))
            throw FileFormatError(QStringLiteral("Its collection's notes are not kept as a table"));
    }

    // SQLite reads the pages where they lie instead of copying each into its cache.
    const QByteArray mmap = "PRAGMA mmap_size = " + QByteArray::number(size);
    sqlite3_exec(rawDb, mmap.constData(), nullptr, nullptr, nullptr);

    const auto notes = prepare("SELECT flds FROM notes ORDER BY id");
    int code;
    while ((code = sqlite3_step(notes.get())) == SQLITE_ROW) {
        const char *fields = reinterpret_cast<const char *>(sqlite3_column_text(notes.get(), 0));
        const qsizetype length = sqlite3_column_bytes(notes.get(), 0);
        if (!fields) {
            out.AddEmpty();
            continue;
        }
        // Fields are separated by the unit separator; only the first two matter.
        const char *end = fields + length;
        const char *first = static_cast<const char *>(std::memchr(fields, 0x1F, size_t(length)));
        const char *translation = first ? first + 1 : end;
        const char *second = static_cast<const char *>(std::memchr(translation, 0x1F, size_t(end - translation)));
        out.Add(fields, (first ? first : end) - fields, translation, (second ? second : end) - translation);
    }
    if (code != SQLITE_DONE)
        CollectionError(rawDb, code);
}

} // namespace
