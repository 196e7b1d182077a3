#include "WordListFile.h"

#include "AppError.h"
#include "AtomicWrite.h"
#include "DelimitedText.h"
#include "FileFormatError.h"
#include "PackageReader.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "SystemReason.h"
#include "TextDecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <limits>

namespace {

QString NativeFullPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// "<what> file "<path>". <reason>": the reason goes in without its own full stop.
AppError FileError(const char *what, const QString &path, QString reason)
{
    // Qt words this case in its own way for reading and for writing; the system's
    // description is the same for both.
    if (QFileInfo(path).isDir())
        reason = SystemReason(EISDIR);
    reason = InInterfaceLanguage(reason);
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (reason.isEmpty())
        reason = QStringLiteral("Unknown error");
    return AppError(QString::fromLatin1(what) + QStringLiteral(" file \"") + NativeFullPath(path)
                    + QStringLiteral("\". ") + reason);
}

// The rest of an open file; "Failed to Load Stream" when reading it fails.
QByteArray ReadRest(QFile &file)
{
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Failed to Load Stream"));
    return bytes;
}

void WriteOrThrow(const QString &path, const QByteArray &bytes)
{
    QString reason;
    if (!WriteFileAtomically(path, bytes, &reason))
        throw FileError("Cannot create", path, reason);
}

// What the file's name says about its content.
enum class FileKind { WordList, Package, Csv, Tsv, Text };

FileKind KindOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList archives = {"apkg", "colpkg", "xlsx", "xlsm", "xltx", "ods", "ots",
                                         "docx", "docm", "dotx", "odt", "ott"};
    if (archives.contains(suffix))
        return FileKind::Package;
    if (suffix == QLatin1String("csv"))
        return FileKind::Csv;
    if (suffix == QLatin1String("tsv"))
        return FileKind::Tsv;
    if (suffix == QLatin1String("txt"))
        return FileKind::Text;
    return FileKind::WordList;
}

// A package's lines, as a list or as the editor's text; `seen` gets its bytes
// first when it is given.
template <typename Result>
Result ReadPackage(const QString &path, const std::function<void(QByteArrayView)> &seen,
                   Result (*read)(QIODevice &))
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("Cannot open", path, file.errorString());
    if (seen) {
        const QByteArray bytes = ReadRest(file);
        seen(bytes);
    }
    try {
        return read(file);
    } catch (const FileFormatError &error) {
        throw FileError("Cannot open", path, error.Reason());
    }
}

// A text file's lines: a spreadsheet's rows for .csv and .tsv, and for a .txt file
// that is one (tabs on its lines and no "#", or the header a flash-card program's
// export begins with); the plain lines otherwise.
QStringList TextLines(const QString &path, FileKind kind, const QByteArray &bytes)
{
    const QString text = DecodePlainText(bytes);
    QChar separator;
    switch (kind) {
    case FileKind::Csv:
        break;
    case FileKind::Tsv:
        separator = QLatin1Char('\t');
        break;
    case FileKind::Text:
        if (StartsWithDelimitedHeader(text)
            || (text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('#')))) {
            separator = QLatin1Char('\t');
            break;
        }
        return SplitLines(text);
    case FileKind::WordList:
    case FileKind::Package:
        return SplitLines(text);
    }
    try {
        return ReadDelimitedWordLines(text, separator);
    } catch (const FileFormatError &error) {
        throw FileError("Cannot open", path, error.Reason());
    }
}

} // namespace

QStringList DecodeWordFile(const QByteArray &bytes)
{
    if (LooksLikeRtf(bytes))
        return ReadRtfParagraphs(bytes);
    return SplitLines(DecodePlainText(bytes));
}

QStringList ReadWordFile(const QString &path)
{
    const FileKind kind = KindOf(path);
    if (kind == FileKind::Package)
        return ReadPackage(path, {}, ReadPackageLines);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("Cannot open", path, file.errorString());
    // Read into memory rather than mapped: another program truncating the file while
    // it is mapped would kill this process with SIGBUS.
    const QByteArray bytes = ReadRest(file);
    if (LooksLikeRtf(bytes))
        return ReadRtfParagraphs(bytes);
    return TextLines(path, kind, bytes);
}

QString ReadWordFileText(const QString &path, const std::function<void(QByteArrayView)> &seen)
{
    const FileKind kind = KindOf(path);
    if (kind == FileKind::Package)
        return ReadPackage(path, seen, ReadPackageText);
    QFile file(path);
    // Unbuffered: every chunk goes straight from the file into the one buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw FileError("Cannot open", path, file.errorString());
    // Small enough to stay in the cache and cost no fresh memory worth the name;
    // large enough that the calls are few.
    constexpr qsizetype ChunkSize = 128 * 1024;
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    const auto readInto = [&](qsizetype offset) {
        const qint64 count = file.read(buffer.data() + offset, ChunkSize - offset);
        if (count < 0 || file.error() != QFileDevice::NoError)
            throw AppError(QStringLiteral("Failed to Load Stream"));
        const QByteArrayView chunk(buffer.constData() + offset, qsizetype(count));
        if (seen && count > 0)
            seen(chunk);
        return chunk;
    };

    // Enough of the start to tell RTF from text, even from a file that comes in bits.
    qsizetype headSize = 0;
    while (headSize < 8) {
        const QByteArrayView chunk = readInto(headSize);
        if (chunk.isEmpty())
            break;
        headSize += chunk.size();
    }
    const QByteArrayView head(buffer.constData(), headSize);
    if (LooksLikeRtf(head))
        return ReadRtfText(head, [&] { return readInto(0); });

    QByteArray bytes(head.data(), head.size());
    for (QByteArrayView chunk = readInto(0); !chunk.isEmpty(); chunk = readInto(0))
        bytes.append(chunk);
    return TextLines(path, kind, bytes).join(QLatin1Char('\n'));
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("Cannot open", path, file.errorString());
    return ReadRest(file);
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    WriteOrThrow(path, bytes);
}

void WriteWordFile(const QString &path, const QStringList &lines)
{
    WriteOrThrow(path, WriteRtfParagraphs(lines));
}

void WriteTextWordFile(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    WriteOrThrow(path, text.toUtf8());
}

void WriteDelimitedWordFile(const QString &path, const QStringList &lines, QChar separator)
{
    WriteOrThrow(path, WriteDelimitedWordLines(lines, separator));
}
