/*
 * Reads members of a ZIP archive out of a QIODevice with minizip and zlib, refusing ones that are
 * damaged, encrypted or too large. The constructor hands minizip a set of callbacks onto the
 * device, then walks the central directory once to map names to positions. Read jumps to such a
 * position, checks the stated sizes against limits drawn from the archive's own size, fetches the
 * packed bytes, unpacks them and compares the CRC. The device is read again at each Read, so it
 * must stay open and outlive the archive. Failures in the archive's data surface as
 * FileFormatError.
 */
#include "ZipArchive.h"

#include "FileFormatError.h"

#include <QIODevice>

#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr qint64 kUnpackFactor = 100;
constexpr qint64 kUnpackCeiling = qint64(2) * 1024 * 1024 * 1024;
constexpr unsigned kReadChunk = 1024 * 1024;

QIODevice *DeviceOf(voidpf stream)
{
    return static_cast<QIODevice *>(stream);
}

// minizip reads through these, so the archive is read where it lies, in any device.
voidpf OpenDevice(voidpf, const void *device, int)
{
    // The "path" given to unzOpen2_64 is the device's address; returned from here, it becomes the
    // stream that the other callbacks receive.
    return const_cast<void *>(device);
}

uLong ReadDevice(voidpf, voidpf stream, void *buffer, uLong size)
{
    const qint64 got = DeviceOf(stream)->read(static_cast<char *>(buffer), qint64(size));
    // A failed read counts as zero bytes, since uLong is unsigned and -1 would look like a huge
    // count.
    return got < 0 ? 0 : uLong(got);
}

uLong WriteNothing(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T TellDevice(voidpf, voidpf stream)
{
    return ZPOS64_T(DeviceOf(stream)->pos());
}

long SeekDevice(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    QIODevice *device = DeviceOf(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = device->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = device->size();
    // Checked before adding, as base + offset could overflow qint64: with a base of 10, offsets
    // above the maximum less 10 are refused.
    if (offset > ZPOS64_T(std::numeric_limits<qint64>::max() - base))
        return -1;
    const qint64 to = base + qint64(offset);
    // Some devices allow seeking past their end, so the target is held to the size; the end itself
    // is a valid position.
    return to <= device->size() && device->seek(to) ? 0 : -1;
}

// The device belongs to the caller and stays open. The constructor also relies on this, as it
// looks at the device again after minizip has failed to open it.
int CloseNothing(voidpf, voidpf)
{
    return 0;
}

int DeviceError(voidpf, voidpf stream)
{
    return DeviceOf(stream)->isOpen() ? 0 : -1;
}

unzFile Zip(void *zip)
{
    return static_cast<unzFile>(zip);
}

// Unpacks a deflated member in one call into memory of the size its entry states
// (held to the limit by the caller); one byte more tells a longer stream apart.
QByteArray Inflate(const QByteArray &packed, qint64 size, const QString &what)
{
    QByteArray data(qsizetype(size + 1), Qt::Uninitialized);
    z_stream stream{};
    // Negative window bits select raw deflate: ZIP members carry no zlib header or checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef *>(data.data());
    stream.avail_out = uInt(data.size());
    const int code = inflate(&stream, Z_FINISH);
    const qint64 out = qint64(stream.total_out);
    inflateEnd(&stream);
    if (code == Z_MEM_ERROR)
        throw std::bad_alloc();
    // Tested before the return code, because a stream that overfills the buffer also ends without
    // Z_STREAM_END. With a stated size of 10 the buffer holds 11 bytes, and an output of 11 means
    // too long, not invalid.
    if (out > size)
        ThrowDamagedPackage(QStringLiteral("the %1 is longer than the package says").arg(what));
    if (code != Z_STREAM_END)
        ThrowDamagedPackage(QStringLiteral("Compressed data invalid"));
    if (out < size)
        ThrowDamagedPackage(QStringLiteral("the %1 is shorter than the package says").arg(what));
    data.truncate(qsizetype(size));
    return data;
}

} // namespace

qint64 ZipUnpackLimit(qint64 archiveSize)
{
    // A 5 MB archive may unpack a member of up to 500 MB; from about 21 MB on, the 2 GB ceiling
    // applies. An empty device counts as one byte.
    return std::min(kUnpackCeiling, std::max<qint64>(archiveSize, 1) * kUnpackFactor);
}

void ThrowDamagedPackage(const QString &detail)
{
    throw FileFormatError(QStringLiteral("The package is damaged (%1)").arg(detail));
}

void ThrowUnpacksTooLarge(const QString &what, qint64 limit)
{
    // The limit is rounded up to whole megabytes, so a limit of 100 bytes is shown as 1 MB, not 0.
    throw FileFormatError(
        QStringLiteral("Its %1 unpacks to more than %2 MB, over 100 times the size of the package "
                       "(or 2 GB); the package is damaged or made to exhaust memory")
            .arg(what, QString::number((limit + 1024 * 1024 - 1) / (1024 * 1024))));
}

ZipArchive::ZipArchive(QIODevice &device) : m_size(device.size()), m_limit(ZipUnpackLimit(device.size()))
{
    zlib_filefunc64_def functions{OpenDevice, ReadDevice, WriteNothing, TellDevice,
                                  SeekDevice, CloseNothing, DeviceError, nullptr};
    m_zip = unzOpen2_64(&device, &functions);
    // An archive with no members is its end record alone, which minizip does not
    // look for at the very start of the file.
    if (!m_zip && device.seek(0) && device.peek(4) == QByteArrayView("PK\x05\x06"))
        return;
    if (!m_zip)
        throw FileFormatError(
            QStringLiteral("It is not a ZIP archive, so no flash-card package, spreadsheet or document"));

    // A ZIP name's length is a 16-bit field, so this holds the longest name and a terminating
    // null.
    QByteArray name(0xFFFF + 1, Qt::Uninitialized);
    int code = unzGoToFirstFile(Zip(m_zip));
    while (code == UNZ_OK) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(Zip(m_zip), &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0)
            != UNZ_OK)
            break;
        unz64_file_pos position;
        if (unzGetFilePos64(Zip(m_zip), &position) != UNZ_OK)
            break;
        const QByteArray bytes(name.constData(), qsizetype(std::min<uLong>(info.size_filename, 0xFFFF)));
        // Bit 11: the name is UTF-8; names of the files read here are ASCII either way.
        const QString decoded = (info.flag & 0x800) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
        // If a name occurs twice, the first entry wins and the name is listed once, in directory
        // order.
        if (!m_entries.contains(decoded)) {
            m_entries.insert(decoded, {position.pos_in_zip_directory, position.num_of_file});
            m_names.append(decoded);
        }
        code = unzGoToNextFile(Zip(m_zip));
    }
    // A break above leaves code at UNZ_OK, so a failure halfway through an entry ends up here too.
    // The handle is closed by hand because the destructor does not run when a constructor throws.
    if (code != UNZ_END_OF_LIST_OF_FILE) {
        unzClose(Zip(m_zip));
        ThrowDamagedPackage(QStringLiteral("Zip archive inconsistent"));
    }
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        unzClose(Zip(m_zip));
}

// An absent member and an empty one both give an empty array; a member that is present but damaged
// still throws.
QByteArray ZipArchive::ReadIfPresent(const QString &name, const QString &what) const
{
    return Contains(name) ? Read(name, what) : QByteArray();
}

// Although const, this moves the current entry of the shared minizip handle and the device's
// position, so two reads must not overlap.
QByteArray ZipArchive::Read(const QString &name, const QString &what) const
{
    const Position at = m_entries.value(name);
    unz64_file_pos position{at.directoryOffset, at.entryNumber};
    unz_file_info64 info;
    // The lookup comes first: a missing name would leave a default position, and in an empty
    // archive m_zip is null and must not reach minizip.
    if (!m_entries.contains(name) || unzGoToFilePos64(Zip(m_zip), &position) != UNZ_OK
        || unzGetCurrentFileInfo64(Zip(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        ThrowDamagedPackage(QStringLiteral("%1 cannot be found").arg(name));
    if (info.flag & 1)
        throw FileFormatError(QStringLiteral("The package is encrypted"));
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        throw FileFormatError(QStringLiteral("The package is packed in a way this program cannot unpack"));
    // Both sizes come from the archive and are checked before memory is reserved for them. The
    // comparison is unsigned, so a huge value cannot pass as a negative one.
    if (info.uncompressed_size > quint64(m_limit))
        ThrowUnpacksTooLarge(what, m_limit);
    if (info.compressed_size > quint64(m_size))
        ThrowDamagedPackage(QStringLiteral("the %1 is shorter than the package says").arg(what));

    // Raw: the bytes as they are packed, inflated below in one call.
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(Zip(m_zip), &method, &level, 1) != UNZ_OK)
        ThrowDamagedPackage(QStringLiteral("Zip archive inconsistent"));
    QByteArray packed(qsizetype(info.compressed_size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < packed.size()) {
        const int count = unzReadCurrentFile(Zip(m_zip), packed.data() + got,
                                             unsigned(std::min<qint64>(kReadChunk, packed.size() - got)));
        if (count < 0) {
            unzCloseCurrentFile(Zip(m_zip));
            ThrowDamagedPackage(QStringLiteral("Read error"));
        }
        // Zero means the data ended early; the size check after the loop reports it.
        if (count == 0)
            break;
        got += count;
    }
    unzCloseCurrentFile(Zip(m_zip));
    if (got != packed.size())
        ThrowDamagedPackage(QStringLiteral("the %1 is shorter than the package says").arg(what));

    QByteArray data;
    if (method == Z_DEFLATED) {
        data = Inflate(packed, qint64(info.uncompressed_size), what);
    } else {
        // A stored member is its own content, so the two stated sizes must agree.
        if (quint64(packed.size()) < info.uncompressed_size)
            ThrowDamagedPackage(QStringLiteral("the %1 is shorter than the package says").arg(what));
        if (quint64(packed.size()) > info.uncompressed_size)
            ThrowDamagedPackage(QStringLiteral("the %1 is longer than the package says").arg(what));
        data = std::move(packed);
    }
    // zlib's crc32 takes its length as a uInt; members are held below 2 GB.
    if (crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())) != info.crc)
        ThrowDamagedPackage(QStringLiteral("CRC error"));
    return data;
}
