/*
 * Builds an RTF document from a list of strings in one growing byte buffer. WriteRtfParagraphs
 * makes room for a line's worst case before AppendLine escapes into it. The append helpers check
 * no bounds and return the new end, which gives the next offset.
 */
#include "RtfWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// The longest escape of one UTF-16 unit: \u-32768?
constexpr qsizetype kMaxBytesPerUnit = 9;

char *AppendText(char *out, const char *text, size_t length)
{
    std::memcpy(out, text, length);
    return out + length;
}

char *AppendLine(char *out, const QString &line)
{
    for (const QChar ch : line) {
        const char16_t unit = ch.unicode();
        if (unit >= 0x80) {
            // RTF takes a signed 16-bit number; '?' serves readers without \u.
            *out++ = '\\';
            *out++ = 'u';
            out = std::to_chars(out, out + 6, int(qint16(unit))).ptr;
            *out++ = '?';
            continue;
        }
        switch (unit) {
        case u'\\': case u'{': case u'}':
            *out++ = '\\';
            *out++ = char(unit);
            break;
        case u'\t':
            // The space ends the control word; without it a following letter would join the name.
            out = AppendText(out, "\\tab ", 5);
            break;
        default:
            // Other control characters have no place in a one-line paragraph.
            if (unit >= 0x20)
                *out++ = char(unit);
            break;
        }
    }
    return out;
}

} // namespace

QByteArray WriteRtfParagraphs(const QStringList &lines)
{
    static const char header[] =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Verdana;}}\r\n"
        "\\uc1\\pard\\f0 ";
    static const char paragraphEnd[] = "\\par\r\n";
    constexpr size_t headerLength = sizeof header - 1;
    constexpr size_t paragraphEndLength = sizeof paragraphEnd - 1;

    QByteArray out;
    out.resize(qsizetype(headerLength));
    std::memcpy(out.data(), header, headerLength);
    qsizetype used = out.size();
    for (const QString &line : lines) {
        // A 10-character line needs up to 10 * 9 + 6 bytes, plus one for the closing brace.
        const qsizetype needed = used + line.size() * kMaxBytesPerUnit + qsizetype(paragraphEndLength) + 1;
        if (needed > out.size())
            out.resize(std::max(needed, out.size() * 2));
        char *end = AppendLine(out.data() + used, line);
        end = AppendText(end, paragraphEnd, paragraphEndLength);
        // An offset, since a resize may move the buffer.
        used = end - out.constData();
    }
    // Drops the unused reserve; an empty list leaves header and brace.
    out.resize(used + 1);
    out[used] = '}';
    return out;
}
