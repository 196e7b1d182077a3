#pragma once

// ZIP archives built in memory for the package fuzzers, with minizip's writer: the
// fuzzed bytes become a member stored as they are, so that the readers behind the
// archive see them rather than a checksum error.
#include <QBuffer>
#include <QByteArray>

#include <zip.h>

#include <utility>
#include <vector>

namespace FuzzZip {

inline QBuffer *BufferOf(voidpf stream)
{
    return static_cast<QBuffer *>(stream);
}

inline QByteArray Build(const std::vector<std::pair<const char *, QByteArray>> &members)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    zlib_filefunc64_def functions{
        [](voidpf, const void *device, int) -> voidpf { return const_cast<void *>(device); },
        [](voidpf, voidpf stream, void *data, uLong size) -> uLong {
            return uLong(std::max<qint64>(0, BufferOf(stream)->read(static_cast<char *>(data), qint64(size))));
        },
        [](voidpf, voidpf stream, const void *data, uLong size) -> uLong {
            return uLong(std::max<qint64>(0, BufferOf(stream)->write(static_cast<const char *>(data), qint64(size))));
        },
        [](voidpf, voidpf stream) -> ZPOS64_T { return ZPOS64_T(BufferOf(stream)->pos()); },
        [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
            QBuffer *b = BufferOf(stream);
            const qint64 base = origin == ZLIB_FILEFUNC_SEEK_CUR ? b->pos() : origin == ZLIB_FILEFUNC_SEEK_END ? b->size() : 0;
            return b->seek(base + qint64(offset)) ? 0 : -1;
        },
        [](voidpf, voidpf) -> int { return 0; },
        [](voidpf, voidpf) -> int { return 0; },
        nullptr};
    zipFile zip = zipOpen2_64(&buffer, APPEND_STATUS_CREATE, nullptr, &functions);
    for (const auto &[name, bytes] : members) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
        zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return buffer.data();
}

} // namespace FuzzZip
