#include "AnkiPackage.h"

#include "FileFormatError.h"
#include "NoteFieldText.h"

#include <QFile>
#include <QStringDecoder>

#include <libdeflate.h>
#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr qint64 kUnpackFactor = 100;
constexpr qint64 kUnpackCeiling = qint64(2) * 1024 * 1024 * 1024;
constexpr qint64 kChunk = 256 * 1024;

// Newest first: a package from a newer version also holds an old-style collection
// whose one note only asks the reader to update.
const char *const kCollectionNames[] = {"collection.anki21b", "collection.anki21", "collection.anki2"};

struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
struct InflaterCloser
{
    void operator()(libdeflate_decompressor *inflater) const { libdeflate_free_decompressor(inflater); }
};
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

// Memory for the unpacked collection. Where it is fresh it is asked for in large
// pages: taking tens of megabytes a small page at a time costs several times as long
// as unpacking into them. It comes from and goes back to the ordinary heap, so memory
// already in use is taken as it is and what it frees serves the allocations after it.
class Region
{
public:
    explicit Region(qint64 size) : m_size(size)
    {
        m_data = static_cast<char *>(std::malloc(size_t(std::max<qint64>(size, 1))));
        if (!m_data)
            throw std::bad_alloc();
        constexpr quintptr kLargePage = 2 * 1024 * 1024;
        const quintptr start = (reinterpret_cast<quintptr>(m_data) + kLargePage - 1) & ~(kLargePage - 1);
        const quintptr end = (reinterpret_cast<quintptr>(m_data) + quintptr(size)) & ~(kLargePage - 1);
        // Only a hint: where large pages are off the memory is ordinary.
        if (end > start)
            ::madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
    }
    ~Region() { std::free(m_data); }
    Region(const Region &) = delete;
    Region &operator=(const Region &) = delete;

    char *Data() const { return m_data; }
    qint64 Size() const { return m_size; }

private:
    char *m_data = nullptr;
    qint64 m_size = 0;
};

QString MegabytesOf(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

[[noreturn]] void TooLarge(qint64 limit)
{
    throw FileFormatError(
        QStringLiteral("Its collection unpacks to more than %1 MB, over 100 times the size of the package "
                       "(or 2 GB); the package is damaged or made to exhaust memory")
            .arg(MegabytesOf(limit)));
}

[[noreturn]] void Damaged(const QString &detail)
{
    throw FileFormatError(QStringLiteral("The package is damaged (%1)").arg(detail));
}

QString ZipFileError(zip_file_t *file)
{
    return QString::fromLocal8Bit(zip_file_strerror(file));
}

// libzip's words for one of its error codes, as its own reading would give them.
QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Reads up to `count` bytes of the member into `into`; the number read.
qint64 ReadMember(zip_file_t *file, char *into, qint64 count)
{
    const zip_int64_t got = zip_fread(file, into, zip_uint64_t(count));
    if (got < 0)
        Damaged(ZipFileError(file));
    return got;
}

// The collection's bytes: in a region of their own when their size is known before
// unpacking, else in the array they were gathered in.
struct CollectionBytes
{
    std::unique_ptr<Region> region;
    QByteArray array;

    char *Data() { return region ? region->Data() : array.data(); }
    qint64 Size() const { return region ? region->Size() : array.size(); }
};

// Exactly `size` bytes of a member as libzip gives them (unpacked, or raw when the
// member was opened so).
std::unique_ptr<Region> ReadWholeMember(zip_file_t *file, qint64 size)
{
    auto data = std::make_unique<Region>(size);
    qint64 got = 0;
    while (got < size) {
        const qint64 count = ReadMember(file, data->Data() + got, size - got);
        if (count == 0)
            break;
        got += count;
    }
    if (got != size)
        Damaged(QStringLiteral("the collection is shorter than the package says"));
    char extra = 0;
    if (ReadMember(file, &extra, 1) != 0)
        Damaged(QStringLiteral("the collection is longer than the package says"));
    return data;
}

// A deflated member, unpacked in one call straight into memory of the size the
// directory states (which the caller has held to the limit): libzip's inflating in
// steps costs three times as long. The checksum is checked as libzip would.
std::unique_ptr<Region> InflateMember(zip_t *archive, zip_uint64_t index, const zip_stat_t &stat,
                                      qint64 packageSize)
{
    if (stat.comp_size > zip_uint64_t(packageSize))
        Damaged(QStringLiteral("the collection is shorter than the package says"));
    const std::unique_ptr<zip_file_t, ZipFileCloser> raw(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!raw)
        Damaged(QString::fromLocal8Bit(zip_strerror(archive)));
    const std::unique_ptr<Region> packed = ReadWholeMember(raw.get(), qint64(stat.comp_size));
    const std::unique_ptr<libdeflate_decompressor, InflaterCloser> inflater(libdeflate_alloc_decompressor());
    if (!inflater)
        throw std::bad_alloc();
    auto data = std::make_unique<Region>(qint64(stat.size));
    switch (libdeflate_deflate_decompress(inflater.get(), packed->Data(), size_t(packed->Size()), data->Data(),
                                          size_t(stat.size), nullptr)) {
    case LIBDEFLATE_SUCCESS:
        break;
    case LIBDEFLATE_SHORT_OUTPUT:
        Damaged(QStringLiteral("the collection is shorter than the package says"));
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        Damaged(QStringLiteral("the collection is longer than the package says"));
    case LIBDEFLATE_BAD_DATA:
    default:
        Damaged(ZipErrorText(ZIP_ER_COMPRESSED_DATA));
    }
    if (libdeflate_crc32(0, data->Data(), size_t(stat.size)) != stat.crc)
        Damaged(ZipErrorText(ZIP_ER_CRC));
    return data;
}

// The member's bytes, unpacked from the ZIP's own compression (the collection itself,
// or its Zstandard form).
std::unique_ptr<Region> ReadMemberBytes(zip_t *archive, zip_uint64_t index, const zip_stat_t &stat,
                                        qint64 packageSize)
{
    constexpr zip_uint64_t kNeeded = ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
    if ((stat.valid & kNeeded) == kNeeded && stat.comp_method == ZIP_CM_DEFLATE)
        return InflateMember(archive, index, stat, packageSize);
    const std::unique_ptr<zip_file_t, ZipFileCloser> member(zip_fopen_index(archive, index, 0));
    if (!member)
        Damaged(QString::fromLocal8Bit(zip_strerror(archive)));
    return ReadWholeMember(member.get(), qint64(stat.size));
}

// Output room for a stream of unknown size: doubled each time, never past the limit.
void Grow(QByteArray &output, qint64 used, qint64 limit)
{
    if (used < output.size())
        return;
    if (used > limit)
        TooLarge(limit);
    output.resize(qsizetype(std::min(limit + 1, std::max<qint64>(2 * used, kChunk))));
}

// A Zstandard-compressed member, never unpacked beyond the limit. The compressed
// bytes are read whole (the package's size bounds them); a frame that states its
// size is unpacked in one go straight into its place, which is several times faster
// than a stream; any other in a stream.
CollectionBytes ReadZstdMember(const std::unique_ptr<Region> &compressed, qint64 limit)
{
    const QByteArrayView input(compressed->Data(), compressed->Size());
    const unsigned long long stated = ZSTD_getFrameContentSize(input.data(), size_t(input.size()));
    if (stated == ZSTD_CONTENTSIZE_ERROR)
        Damaged(QStringLiteral("the compressed collection is not in Zstandard form"));
    if (stated != ZSTD_CONTENTSIZE_UNKNOWN && stated > static_cast<unsigned long long>(limit))
        TooLarge(limit);
    if (stated != ZSTD_CONTENTSIZE_UNKNOWN
        && ZSTD_findFrameCompressedSize(input.data(), size_t(input.size())) == size_t(input.size())) {
        auto output = std::make_unique<Region>(qint64(stated));
        const size_t size = ZSTD_decompress(output->Data(), size_t(stated), input.data(), size_t(input.size()));
        if (ZSTD_isError(size))
            Damaged(QString::fromLatin1(ZSTD_getErrorName(size)));
        if (size != stated)
            Damaged(QStringLiteral("the compressed collection is shorter than it says"));
        return {std::move(output), {}};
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
            Damaged(QString::fromLatin1(ZSTD_getErrorName(pending)));
        outSize += qint64(out.pos);
        if (outSize > limit)
            TooLarge(limit);
        if (out.pos == 0 && in.pos == before)
            break;
    }
    if (pending != 0 || in.pos < in.size)
        Damaged(QStringLiteral("the compressed collection ends early"));
    output.truncate(outSize);
    return {nullptr, std::move(output)};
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

CollectionBytes UnpackCollection(QFile &file);

} // namespace

qint64 AnkiUnpackLimit(qint64 packageSize)
{
    return std::min(kUnpackCeiling, std::max<qint64>(packageSize, 1) * kUnpackFactor);
}

QStringList ReadAnkiPackage(QFile &file)
{
    QStringList lines;
    LineWriter out(lines);
    CollectionBytes database = UnpackCollection(file);
    ReadCollection(database.Data(), database.Size(), out);
    return lines;
}

QString ReadAnkiPackageText(QFile &file)
{
    QString text;
    LineWriter out(text);
    CollectionBytes database = UnpackCollection(file);
    ReadCollection(database.Data(), database.Size(), out);
    return text;
}

QStringList ReadAnkiCollection(QByteArray database)
{
    QStringList lines;
    LineWriter out(lines);
    ReadCollection(database.data(), database.size(), out);
    return lines;
}

namespace {

CollectionBytes UnpackCollection(QFile &file)
{
    const qint64 limit = AnkiUnpackLimit(file.size());
    const int fd = ::dup(file.handle());
    if (fd < 0)
        throw FileFormatError(QString::fromLocal8Bit(std::strerror(errno)));
    int errorCode = 0;
    // libzip owns the duplicate from here, also when it fails.
    const std::unique_ptr<zip_t, ZipCloser> archive(zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &errorCode));
    if (!archive) {
        if (errorCode == ZIP_ER_NOZIP)
            throw FileFormatError(QStringLiteral("It is not a ZIP archive, so no flash-card package"));
        Damaged(ZipErrorText(errorCode));
    }

    zip_int64_t index = -1;
    for (const char *name : kCollectionNames) {
        index = zip_name_locate(archive.get(), name, 0);
        if (index >= 0)
            break;
    }
    if (index < 0)
        throw FileFormatError(QStringLiteral("It is a ZIP archive but no flash-card package: it holds no "
                                             "collection.anki21b, collection.anki21 or collection.anki2"));
    const bool zstd = std::strcmp(zip_get_name(archive.get(), zip_uint64_t(index), 0), kCollectionNames[0]) == 0;

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0)
        Damaged(QString::fromLocal8Bit(zip_strerror(archive.get())));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw FileFormatError(QStringLiteral("The package is encrypted"));
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0))
        throw FileFormatError(QStringLiteral("The package is packed in a way this program cannot unpack"));
    if (!(stat.valid & ZIP_STAT_SIZE))
        Damaged(QStringLiteral("the collection's size is missing"));
    if (stat.size > zip_uint64_t(limit))
        TooLarge(limit);

    std::unique_ptr<Region> bytes = ReadMemberBytes(archive.get(), zip_uint64_t(index), stat, file.size());
    if (zstd)
        return ReadZstdMember(bytes, limit);
    return {std::move(bytes), {}};
}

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
