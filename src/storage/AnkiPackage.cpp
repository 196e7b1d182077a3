#include "AnkiPackage.h"

#include "FileFormatError.h"
#include "NoteFieldText.h"

#include <QFile>

#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstring>
#include <memory>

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

// Reads up to `count` bytes of the member into `into`; the number read.
qint64 ReadMember(zip_file_t *file, char *into, qint64 count)
{
    const zip_int64_t got = zip_fread(file, into, zip_uint64_t(count));
    if (got < 0)
        Damaged(ZipFileError(file));
    return got;
}

// A member stored or deflated: the database's bytes themselves.
QByteArray ReadPlainMember(zip_file_t *file, qint64 claimedSize)
{
    QByteArray data(claimedSize, Qt::Uninitialized);
    qint64 size = 0;
    while (size < claimedSize) {
        const qint64 got = ReadMember(file, data.data() + size, claimedSize - size);
        if (got == 0)
            break;
        size += got;
    }
    if (size != claimedSize)
        Damaged(QStringLiteral("the collection is shorter than the package says"));
    char extra = 0;
    if (ReadMember(file, &extra, 1) != 0)
        Damaged(QStringLiteral("the collection is longer than the package says"));
    return data;
}

// A Zstandard-compressed member: unpacked in a stream, never beyond the limit.
QByteArray ReadZstdMember(zip_file_t *file, qint64 limit)
{
    const std::unique_ptr<ZSTD_DStream, ZstdCloser> stream(ZSTD_createDStream());
    if (!stream || ZSTD_isError(ZSTD_initDStream(stream.get())))
        throw std::bad_alloc();
    QByteArray input(kChunk, Qt::Uninitialized);
    QByteArray output;
    qint64 outSize = 0;
    bool first = true;
    size_t lastResult = 1;
    for (;;) {
        const qint64 got = ReadMember(file, input.data(), kChunk);
        if (got == 0)
            break;
        if (first) {
            // The frame usually states its size: room for all of it at once.
            const unsigned long long stated = ZSTD_getFrameContentSize(input.constData(), size_t(got));
            if (stated != ZSTD_CONTENTSIZE_UNKNOWN && stated != ZSTD_CONTENTSIZE_ERROR) {
                if (stated > static_cast<unsigned long long>(limit))
                    TooLarge(limit);
                output.resize(qsizetype(stated) + 1);
            }
            first = false;
        }
        ZSTD_inBuffer in{input.constData(), size_t(got), 0};
        while (in.pos < in.size) {
            if (outSize == output.size()) {
                if (outSize > limit)
                    TooLarge(limit);
                output.resize(qsizetype(std::min(limit + 1, std::max<qint64>(2 * outSize, kChunk))));
            }
            ZSTD_outBuffer out{output.data() + outSize, size_t(output.size() - outSize), 0};
            lastResult = ZSTD_decompressStream(stream.get(), &out, &in);
            if (ZSTD_isError(lastResult))
                Damaged(QString::fromLatin1(ZSTD_getErrorName(lastResult)));
            outSize += qint64(out.pos);
            if (outSize > limit)
                TooLarge(limit);
        }
    }
    // Output still held inside the decoder once the input is used up.
    while (lastResult != 0 && !first) {
        if (outSize == output.size()) {
            if (outSize > limit)
                TooLarge(limit);
            output.resize(qsizetype(std::min(limit + 1, std::max<qint64>(2 * outSize, kChunk))));
        }
        ZSTD_inBuffer in{nullptr, 0, 0};
        ZSTD_outBuffer out{output.data() + outSize, size_t(output.size() - outSize), 0};
        lastResult = ZSTD_decompressStream(stream.get(), &out, &in);
        if (ZSTD_isError(lastResult))
            Damaged(QString::fromLatin1(ZSTD_getErrorName(lastResult)));
        outSize += qint64(out.pos);
        if (outSize > limit)
            TooLarge(limit);
        if (out.pos == 0)
            break;
    }
    if (lastResult != 0)
        Damaged(QStringLiteral("the compressed collection ends early"));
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

QString FieldText(const char *bytes, qsizetype size)
{
    return CleanNoteField(QString::fromUtf8(bytes, size));
}

} // namespace

qint64 AnkiUnpackLimit(qint64 packageSize)
{
    return std::min(kUnpackCeiling, std::max<qint64>(packageSize, 1) * kUnpackFactor);
}

QStringList ReadAnkiPackage(QFile &file)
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
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        const QString detail = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        Damaged(detail);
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

    const std::unique_ptr<zip_file_t, ZipFileCloser> member(zip_fopen_index(archive.get(), zip_uint64_t(index), 0));
    if (!member)
        Damaged(QString::fromLocal8Bit(zip_strerror(archive.get())));
    QByteArray database = zstd ? ReadZstdMember(member.get(), limit)
                               : ReadPlainMember(member.get(), qint64(stat.size));
    return ReadAnkiCollection(std::move(database));
}

QStringList ReadAnkiCollection(QByteArray database)
{
    static const char kMagic[] = "SQLite format 3";
    if (database.size() < 512 || std::memcmp(database.constData(), kMagic, sizeof kMagic) != 0)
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
                  int(std::min<qint64>(std::numeric_limits<int>::max(), database.size() + 1024 * 1024)));
    // The schema's indexes on names use this collation; it must exist for the schema to load.
    sqlite3_create_collation(rawDb, "unicase", SQLITE_UTF8, nullptr, CompareUnicase);
    StepBudget budget{(database.size() * 200 + 10'000'000) / kStepsPerCall};
    sqlite3_progress_handler(rawDb, kStepsPerCall, SpendSteps, &budget);

    // SQLite reads the bytes where they are; `database` outlives the connection.
    const int loaded = sqlite3_deserialize(rawDb, "main", reinterpret_cast<unsigned char *>(database.data()),
                                           database.size(), database.size(), SQLITE_DESERIALIZE_READONLY);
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

    const auto notes = prepare("SELECT flds FROM notes ORDER BY id");
    QStringList lines;
    int code;
    while ((code = sqlite3_step(notes.get())) == SQLITE_ROW) {
        const char *fields = reinterpret_cast<const char *>(sqlite3_column_text(notes.get(), 0));
        const qsizetype length = sqlite3_column_bytes(notes.get(), 0);
        if (!fields) {
            lines.append(QString());
            continue;
        }
        // Fields are separated by the unit separator; only the first two matter.
        const char *end = fields + length;
        const char *first = static_cast<const char *>(std::memchr(fields, 0x1F, size_t(length)));
        const QString term = FieldText(fields, (first ? first : end) - fields);
        QString translation;
        if (first) {
            const char *start = first + 1;
            const char *second = static_cast<const char *>(std::memchr(start, 0x1F, size_t(end - start)));
            translation = FieldText(start, (second ? second : end) - start);
        }
        lines.append(translation.isEmpty() ? term : term + u'#' + translation);
    }
    if (code != SQLITE_DONE)
        CollectionError(rawDb, code);
    return lines;
}
