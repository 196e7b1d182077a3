// The flash-card package reader fed damaged input: the first byte picks what the rest
// is. The archive itself (any ZIP, read through the one entry point that tells kinds
// apart); a collection database (SQLite pages, read as the package's collection); or
// that database stored in a package, so that it is also reached through the archive.
// What must hold: no crash, no error but a FileFormatError, no line with a line break.
#include "AnkiPackage.h"
#include "FileFormatError.h"
#include "FuzzZip.h"
#include "PackageReader.h"

#include <QBuffer>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *message)
{
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

void Check(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.contains(u'\n') || line.contains(u'\r'))
            Fail("a line holds a line break");
    }
}

QStringList ReadArchive(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QStringList lines = ReadPackageLines(buffer);
    buffer.seek(0);
    if (ReadPackageText(buffer) != lines.join(u'\n'))
        Fail("the text is not the lines joined");
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        switch (data[0] % 3) {
        case 0:
            Check(ReadArchive(rest));
            break;
        case 1:
            Check(ReadAnkiCollection(rest));
            break;
        default:
            Check(ReadArchive(FuzzZip::Build({{"collection.anki2", rest}, {"media", "{}"}})));
            break;
        }
    } catch (const FileFormatError &) {
    }
    return 0;
}
