#include "ContentKind.h"

#include "RtfReader.h"

#include <QStringDecoder>

namespace {

struct Signature
{
    qsizetype offset;
    QByteArrayView magic;
    const char *looksLike;
};

// The starts of the files people pick by mistake. Text formats (HTML, XML, scripts)
// are not here: they are text, and their lines are what the user gets to see.
const Signature kSignatures[] = {
    {0, "%PDF-", "a PDF document"},
    {0, "%!PS", "a PostScript document"},
    {0, "\x89PNG\r\n\x1A\n", "a PNG image"},
    {0, "\xFF\xD8\xFF", "a JPEG image"},
    {0, "GIF87a", "a GIF image"},
    {0, "GIF89a", "a GIF image"},
    {0, QByteArrayView("II*\0", 4), "a TIFF image"},
    {0, QByteArrayView("MM\0*", 4), "a TIFF image"},
    {8, "WEBP", "a WebP image"},
    {8, "WAVE", "a sound file"},
    {8, "AVI ", "a video"},
    {0, "ID3", "a sound file"},
    {0, "OggS", "a sound file"},
    {0, "fLaC", "a sound file"},
    {4, "ftyp", "a video or sound file"},
    {0, "\x1A\x45\xDF\xA3", "a video"},
    {0, "\x7F" "ELF", "a program or a library"},
    {0, "\xCA\xFE\xBA\xBE", "a program or a library"},
    {0, "\x1F\x8B", "a compressed file"},
    {0, "BZh", "a compressed file"},
    {0, "\xFD" "7zXZ", "a compressed file"},
    {0, "\x28\xB5\x2F\xFD", "a compressed file"},
    {0, "7z\xBC\xAF\x27\x1C", "an archive of another kind than ZIP"},
    {0, "Rar!\x1A\x07", "an archive of another kind than ZIP"},
    {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "a document or spreadsheet in an old binary format"},
    {0, "wOFF", "a font"},
    {0, "wOF2", "a font"},
    {0, "OTTO", "a font"},
};

bool IsUnexplainedControl(unsigned char c)
{
    // Tab, line feed, vertical tab, form feed and carriage return are text; so are the
    // end-of-file mark old editors leave and the escape that ISO-2022 texts use.
    return (c < 0x09 || (c > 0x0D && c < 0x20 && c != 0x1A && c != 0x1B) || c == 0x7F);
}

// Control characters in a text decoded from UTF-16, on the same terms.
qsizetype CountControls(QStringView text)
{
    qsizetype count = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 && IsUnexplainedControl(static_cast<unsigned char>(u)))
            ++count;
    }
    return count;
}

// More than one in a hundred, or any at all in a text too short for a share to mean
// anything, is more than a stray one in a real list.
bool TooManyControls(qsizetype controls, qsizetype size)
{
    return controls > 0 && controls * 100 >= size;
}

bool HasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

int Utf16WithoutMark(QByteArrayView bytes)
{
    const qsizetype units = bytes.size() / 2;
    if (units < 2)
        return 0;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < units * 2; i += 2) {
        evenZeros += bytes[i] == '\0' ? 1 : 0;
        oddZeros += bytes[i + 1] == '\0' ? 1 : 0;
    }
    // Little endian puts the zero high byte of an ASCII character second. Letters of
    // other scripts may have a zero low byte (U+4E00), so the other side may hold a few.
    // One zero byte is chance; a list has a line break or a blank at the least.
    int order = 0;
    if (oddZeros >= 2 && oddZeros * 10 >= units && evenZeros * 4 <= oddZeros)
        order = 1;
    else if (evenZeros >= 2 && evenZeros * 10 >= units && oddZeros * 4 <= evenZeros)
        order = 2;
    if (order == 0)
        return 0;
    QStringDecoder decoder(order == 1 ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
    // A last half unit of a file cut short is forgiven.
    const QString text = decoder(bytes.first(units * 2));
    if (HasLoneSurrogate(text) || TooManyControls(CountControls(text), text.size()))
        return 0;
    return order;
}

ContentSniff ContentKindOf(QByteArrayView head)
{
    if (LooksLikeRtf(head))
        return {ContentKind::Rtf, {}};
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06") || head.startsWith("PK\x07\x08"))
        return {ContentKind::Zip, {}};
    if (head.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return {ContentKind::Sqlite, {}};
    for (const Signature &signature : kSignatures) {
        if (head.size() >= signature.offset + signature.magic.size()
            && head.sliced(signature.offset, signature.magic.size()) == signature.magic)
            return {ContentKind::Other, QString::fromLatin1(signature.looksLike)};
    }
    // A mark says which text this is; UTF-16 has zero bytes by nature.
    if (head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return {ContentKind::Text, {}};
    if (Utf16WithoutMark(head) != 0)
        return {ContentKind::Text, {}};

    qsizetype controls = 0;
    bool nul = false;
    for (const char c : head) {
        nul = nul || c == '\0';
        controls += IsUnexplainedControl(static_cast<unsigned char>(c)) ? 1 : 0;
    }
    if (head.startsWith("MZ") && nul)
        return {ContentKind::Other, QStringLiteral("a Windows program")};
    // No encoding of text but UTF-16 and UTF-32 puts a zero byte in it.
    if (nul || TooManyControls(controls, head.size()))
        return {ContentKind::Other, {}};
    return {ContentKind::Text, {}};
}

QString NotAWordListReason(const ContentSniff &sniff)
{
    if (sniff.kind == ContentKind::Sqlite)
        return QStringLiteral("It is not a word list: it looks like a database");
    if (sniff.looksLike.isEmpty())
        return QStringLiteral("It is not a word list: it holds bytes that no text encoding explains");
    return QStringLiteral("It is not a word list: it looks like ") + sniff.looksLike;
}
