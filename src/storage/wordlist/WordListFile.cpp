#include "WordListFile.h"

#include "AppError.h"
#include "AtomicWrite.h"
#include "ContentKind.h"
#include "DelimitedText.h"
#include "FileFormatError.h"
#include "NoteFieldText.h"
#include "PackageReader.h"
#include "RtfReader.h"
#include "RegularFile.h"
#include "RtfWriter.h"
#include "SystemReason.h"
#include "TextDecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <optional>

namespace {

QString NativeFullPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// "<what> file "<path>". <reason>": the reason goes in without its own full stop.
QString FileErrorText(const char *what, const QString &path, QString reason)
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
    // A sentence of its own after the file's name.
    reason[0] = reason.at(0).toUpper();
    return QString::fromLatin1(what) + QStringLiteral(" file \"") + NativeFullPath(path) + QStringLiteral("\". ")
        + reason;
}

AppError FileError(const char *what, const QString &path, const QString &reason)
{
    return AppError(FileErrorText(what, path, reason));
}

// The file could not be opened or read: nothing is known of what it holds.
FileReadError ReadError(const QString &path, const QString &reason)
{
    return FileReadError(FileErrorText("Cannot open", path, reason));
}

// Opens a regular file for reading, never blocking on a FIFO or a device.
void OpenForReading(QFile &file, const QString &path, QIODevice::OpenMode extra = {})
{
    QString reason;
    if (OpenRegularFile(file, path, &reason, extra) != RegularFileOpen::Opened)
        throw ReadError(path, reason);
}

QString Megabytes(qint64 bytes, bool roundUp)
{
    constexpr qint64 MB = 1024 * 1024;
    return QString::number(roundUp ? (bytes + MB - 1) / MB : bytes / MB);
}

// The rest of an open file; "Failed to Load Stream" when reading it fails.
QByteArray ReadRest(QFile &file)
{
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileReadError(QStringLiteral("Failed to Load Stream"));
    return bytes;
}

void WriteOrThrow(const QString &path, const QByteArray &bytes)
{
    QString reason;
    if (!WriteFileAtomically(path, bytes, &reason))
        throw FileError("Cannot create", path, reason);
}

// What the file's name says about the flavour of its text.
enum class TextKind { Plain, Csv, Tsv, Txt };

TextKind TextKindOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return TextKind::Csv;
    if (suffix == QLatin1String("tsv"))
        return TextKind::Tsv;
    if (suffix == QLatin1String("txt"))
        return TextKind::Txt;
    return TextKind::Plain;
}

[[noreturn]] void ThrowNotAWordList(const QString &path, const ContentSniff &sniff)
{
    throw FileError("Cannot open", path, NotAWordListReason(sniff));
}

// A package's text for the editor; `seen` gets its bytes first when it is given.
QString ReadPackage(const QString &path, const std::function<void(QByteArrayView)> &seen, WordFileReadNotes *notes)
{
    QFile file(path);
    OpenForReading(file, path);
    if (seen) {
        const QByteArray bytes = ReadRest(file);
        seen(bytes);
    }
    QString text;
    try {
        text = ReadPackageText(file);
    } catch (const FileFormatError &error) {
        throw FileError("Cannot open", path, error.Reason());
    }
    // The deck reader writes a term's "#" as the fullwidth sign, which no deck holds
    // otherwise but by rare chance.
    if (notes)
        notes->protectedHashes += text.count(QChar(kTermHash));
    return text;
}

// The separator of a text file's columns when it is a spreadsheet: .csv and .tsv,
// and a .txt file that is one (a table of tab-separated columns, or the header a
// flash-card program's export begins with); nothing when its lines are the list.
std::optional<QChar> SheetSeparator(TextKind kind, const QString &text)
{
    switch (kind) {
    case TextKind::Csv:
        return QChar();   // detected from the rows
    case TextKind::Tsv:
        return QLatin1Char('\t');
    case TextKind::Txt:
        if (StartsWithDelimitedHeader(text) || IsTabTable(text))
            return QLatin1Char('\t');
        return std::nullopt;
    case TextKind::Plain:
        break;
    }
    return std::nullopt;
}

QStringList SheetLines(const QString &path, const QString &text, QChar separator, WordFileReadNotes *notes)
{
    qsizetype hashes = 0;
    QStringList lines;
    try {
        lines = ReadDelimitedWordLines(text, separator, &hashes);
    } catch (const FileFormatError &error) {
        throw FileError("Cannot open", path, error.Reason());
    }
    if (notes)
        notes->protectedHashes += hashes;
    return lines;
}

// CR LF and a lone CR made LF, in place.
void UnifyLineBreaks(QString &text)
{
    if (!text.contains(u'\r'))
        return;
    QChar *data = text.data();
    const qsizetype size = text.size();
    qsizetype out = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == u'\r') {
            data[out++] = u'\n';
            if (i + 1 < size && data[i + 1] == u'\n')
                ++i;
        } else {
            data[out++] = data[i];
        }
    }
    text.truncate(out);
}

// A text file's lines joined with '\n'. Big files are what this is for, so no more
// than two copies live at a time: the bytes go once decoded, the decoded text once
// a spreadsheet's rows are taken from it.
QString TextOfLines(const QString &path, TextKind kind, QByteArray bytes, WordFileReadNotes *notes)
{
    QString text = DecodePlainText(bytes);
    bytes = QByteArray();
    if (const std::optional<QChar> separator = SheetSeparator(kind, text)) {
        QStringList lines = SheetLines(path, text, *separator, notes);
        text = QString();
        return lines.join(QLatin1Char('\n'));
    }
    UnifyLineBreaks(text);
    return text;
}

} // namespace

QString WordFileReadNotice(const WordFileReadNotes &notes)
{
    if (notes.protectedHashes == 0)
        return {};
    return QStringLiteral("\"#\" inside terms, written as \"%1\" (it looks the same on the card and does not "
                          "split the entry): %2.")
        .arg(QChar(kTermHash))
        .arg(notes.protectedHashes);
}

bool IsTabTable(QStringView text)
{
    if (!text.contains(u'\t'))
        return false;
    if (!text.contains(u'#'))
        return true;
    qsizetype tabs = -1;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.sliced(start, end - start);
        if (!line.trimmed().isEmpty()) {
            const qsizetype firstTab = line.indexOf(u'\t');
            const qsizetype firstHash = line.indexOf(u'#');
            if (firstTab < 0 || (firstHash >= 0 && firstHash < firstTab))
                return false;
            const qsizetype count = line.count(u'\t');
            if (tabs >= 0 && count != tabs)
                return false;
            tabs = count;
        }
        start = end + 1;
    }
    return tabs > 0;
}

QStringList DecodeWordFile(const QByteArray &bytes)
{
    if (LooksLikeRtf(bytes))
        return ReadRtfParagraphs(bytes);
    return SplitLines(DecodePlainText(bytes));
}

namespace {

// Gives a plain-text list in Unicode a part at a time, each part but the last ending
// after a line feed (a CR LF and a surrogate pair stay whole); false, having given
// nothing, when it is to be decoded whole: a code page's text or a spreadsheet's rows.
bool GiveTextInParts(TextKind kind, const QByteArray &bytes, const std::function<void(QStringView)> &take)
{
    if (kind == TextKind::Csv || kind == TextKind::Tsv || (kind == TextKind::Txt && bytes.contains('\t')))
        return false;
    const std::optional<UnicodeText> unicode = UnicodeTextOf(bytes);
    if (!unicode)
        return false;
    QStringDecoder decoder(unicode->encoding);
    constexpr qsizetype PartBytes = 1 << 20;
    QByteArrayView rest = QByteArrayView(bytes).sliced(unicode->markSize);
    QString carried;
    bool first = true;
    while (!rest.isEmpty() || !carried.isEmpty()) {
        const qsizetype size = std::min(rest.size(), PartBytes);
        QString part = carried + decoder(rest.first(size));
        rest = rest.sliced(size);
        // A flash-card program's export header makes the .txt file a spreadsheet.
        if (std::exchange(first, false) && kind == TextKind::Txt && StartsWithDelimitedHeader(part))
            return false;
        const qsizetype cut = rest.isEmpty() ? part.size() : part.lastIndexOf(u'\n') + 1;
        carried = part.sliced(cut);
        part.truncate(cut);
        if (unicode->encoding != QStringConverter::Utf8)
            part = WithoutLoneSurrogates(std::move(part));
        if (!part.isEmpty())
            take(part);
    }
    return true;
}

// ReadWordFileText; with `parts`, a plain-text list in Unicode goes to it a part at a
// time (GiveTextInParts) and nothing is returned.
QString ReadWordFile(const QString &path, const std::function<void(QByteArrayView)> &seen, WordFileReadNotes *notes,
                     const WordFileReadProgress &progress, const std::function<void(QStringView)> &parts,
                     bool *given)
{
    QFile file(path);
    // Unbuffered: every chunk goes straight from the file into the one buffer.
    OpenForReading(file, path, QIODevice::Unbuffered);
    const qint64 total = file.size();
    // Refused before a byte is read: its text would not fit beside the rest.
    if (const qint64 limit = WordFileSizeLimit(); total > limit)
        throw TooLargeError(path, total, limit);
    qint64 done = 0;
    // Small enough to stay in the cache and cost no fresh memory worth the name;
    // large enough that the calls are few.
    constexpr qsizetype ChunkSize = 128 * 1024;
    static_assert(ChunkSize >= kContentSniffSize);
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    const auto readInto = [&](qsizetype offset) {
        const qint64 count = file.read(buffer.data() + offset, ChunkSize - offset);
        if (count < 0 || file.error() != QFileDevice::NoError)
            throw FileReadError(QStringLiteral("Failed to Load Stream"));
        const QByteArrayView chunk(buffer.constData() + offset, qsizetype(count));
        if (seen && count > 0)
            seen(chunk);
        done += count;
        if (progress && !progress(done, total))
            throw WordFileReadCancelled();
        return chunk;
    };

    // Enough of the start to tell what the file is, even from a file that comes in bits.
    qsizetype headSize = 0;
    while (headSize < kContentSniffSize) {
        const QByteArrayView chunk = readInto(headSize);
        if (chunk.isEmpty())
            break;
        headSize += chunk.size();
    }
    const QByteArrayView head(buffer.constData(), headSize);
    const ContentSniff sniff = ContentKindOf(head.first(std::min(headSize, kContentSniffSize)));
    switch (sniff.kind) {
    case ContentKind::Rtf:
        return ReadRtfText(head, [&] { return readInto(0); });
    case ContentKind::Zip:
        file.close();
        return ReadPackage(path, seen, notes);
    case ContentKind::Text:
        break;
    case ContentKind::Sqlite:
    case ContentKind::Other:
        ThrowNotAWordList(path, sniff);
    }

    QByteArray bytes;
    if (total > 0)
        bytes.reserve(total);
    bytes.append(head);
    for (QByteArrayView chunk = readInto(0); !chunk.isEmpty(); chunk = readInto(0))
        bytes.append(chunk);
    if (parts && GiveTextInParts(TextKindOf(path), bytes, parts)) {
        *given = true;
        return QString();
    }
    return TextOfLines(path, TextKindOf(path), std::move(bytes), notes);
}

} // namespace

QString ReadWordFileText(const QString &path, const std::function<void(QByteArrayView)> &seen,
                         WordFileReadNotes *notes, const WordFileReadProgress &progress)
{
    return ReadWordFile(path, seen, notes, progress, {}, nullptr);
}

void ReadWordFileParts(const QString &path, const std::function<void(QStringView)> &take, WordFileReadNotes *notes)
{
    bool given = false;
    const QString text = ReadWordFile(path, {}, notes, {}, take, &given);
    if (!given)
        take(text);
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    OpenForReading(file, path);
    return ReadRest(file);
}

namespace {

// What the system could still give without swapping; none when it does not say.
std::optional<qint64> AvailableMemory()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    if (!info.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    for (QByteArray line = info.readLine(); !line.isEmpty(); line = info.readLine()) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        bool ok = false;
        const qint64 kilobytes = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
        if (ok)
            return kilobytes * 1024;
    }
    return std::nullopt;
}

qint64 SizeLimit(qint64 most, int shareOfMemory)
{
    const std::optional<qint64> available = AvailableMemory();
    return available ? std::min(most, *available / shareOfMemory) : most;
}

} // namespace

qint64 WordFileSizeLimit()
{
    return SizeLimit(qint64(256) << 20, 4);
}

qint64 EditorFileSizeLimit()
{
    return SizeLimit(qint64(64) << 20, 16);
}

AppError TooLargeError(const QString &path, qint64 size, qint64 limit)
{
    return FileError("Cannot open", path, TooLargeReason(size, limit));
}

QString TooLargeReason(qint64 size, qint64 limit)
{
    return ReasonInInterfaceLanguage("It is too large: %1 MB, the limit is %2 MB",
                                     "Файл слишком велик: %1 МБ, предел — %2 МБ")
        .arg(Megabytes(size, true), Megabytes(limit, false));
}

bool HoldsEntries(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return true;
    }
    return false;
}

AppError NoEntriesError(const QString &path)
{
    return FileError("Cannot open", path, ReasonInInterfaceLanguage("It holds no entries", "В нём нет ни одной записи"));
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
