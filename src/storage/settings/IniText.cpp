/*
 * Turns the bytes of a settings file into a single-byte body that can be searched and edited line
 * by line, and back again. DecodeIniText picks the encoding from the byte-order mark or, without
 * one, from where the zero bytes fall; EncodeIniText rebuilds the file from that encoding, the
 * body and the odd byte. UTF-16 passes through UTF-8 in between, so AppendUtf8 and NextCode must
 * agree on every code, lone surrogates included, or an unchanged file would save back differently.
 */
#include "IniText.h"

#include <QtEndian>

#include <optional>

#include <utility>

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

bool IsHighSurrogate(quint32 unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(quint32 unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Surrogates are not refused but get the plain three-byte form: a lone 0xD800 becomes ED A0 80,
// which NextCode reads back as 0xD800.
void AppendUtf8(QByteArray &out, quint32 code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

QByteArray Utf16ToBody(const char *data, qsizetype units, bool bigEndian)
{
    const auto unitAt = [&](qsizetype i) -> quint32 {
        const uchar *p = reinterpret_cast<const uchar *>(data) + 2 * i;
        return bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    };
    QByteArray body;
    body.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const quint32 unit = unitAt(i);
        // Only a high surrogate directly followed by a low one makes one character: D83D DE00
        // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The bound on i + 1 keeps a high surrogate in
        // last place from reading past the data.
        if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
            AppendUtf8(body, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(body, unit);
        }
    }
    return body;
}

// The code point of the UTF-8 sequence at `at` and its length, or nothing when the
// bytes there are no such sequence.
std::pair<quint32, int> NextCode(const QByteArray &body, qsizetype at)
{
    const quint32 lead = quint8(body.at(at));
    int length = 0;
    quint32 code = 0;
    if (lead < 0x80)
        return {lead, 1};
    // C0 and C1 could only begin overlong forms, and leads above F4 only codes past 0x10FFFF, so
    // both fall through to "no sequence".
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return {0, 0};
    }
    if (at + length > body.size())
        return {0, 0};
    for (int i = 1; i < length; ++i) {
        const quint32 next = quint8(body.at(at + i));
        if ((next & 0xC0) != 0x80)
            return {0, 0};
        code = (code << 6) | (next & 0x3F);
    }
    // Indexed by length: the smallest code that needs that many bytes. E0 80 80 would give 0,
    // below 0x800, and is refused as overlong.
    const quint32 lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < lowest[length] || code > 0x10FFFF)
        return {0, 0};
    return {code, length};
}

QByteArray BodyToUtf16(const QByteArray &body, bool bigEndian)
{
    QByteArray out;
    // Enough for any body: one to three bytes make one unit, and four bytes make two.
    out.reserve(2 * body.size());
    const auto put = [&](quint32 unit) {
        uchar bytes[2];
        if (bigEndian)
            qToBigEndian<quint16>(quint16(unit), bytes);
        else
            qToLittleEndian<quint16>(quint16(unit), bytes);
        out.append(reinterpret_cast<const char *>(bytes), 2);
    };
    for (qsizetype at = 0; at < body.size();) {
        const auto [code, length] = NextCode(body, at);
        if (length == 0) {
            // A byte that starts no sequence becomes the unit of the same number, so a lone E9 is
            // written as 00E9. Stepping by one byte keeps the loop moving and gives the next byte
            // its own chance.
            put(quint8(body.at(at)));
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
        at += length;
    }
    return out;
}

// UTF-16 without a mark: the text of a settings file is mostly ASCII, so one byte of
// each pair is zero throughout and the other almost never. Nothing for an empty file
// or one of odd length.
std::optional<bool> UnmarkedUtf16Order(const QByteArray &file)
{
    if (file.size() < 4 || file.size() % 2 != 0)
        return std::nullopt;
    // ASCII in little-endian order has its zeros at odd offsets. With 10 pairs, 10 odd and 0 even
    // zeros pass the first test and give false, meaning not big-endian. A file of zeros alone has
    // as many in both places and matches neither order.
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < file.size(); i += 2) {
        evenZeros += file.at(i) == 0;
        oddZeros += file.at(i + 1) == 0;
    }
    const qsizetype pairs = file.size() / 2;
    // A settings file in single bytes holds no zero byte at all.
    if (oddZeros * 2 >= pairs && evenZeros * 4 < oddZeros)
        return false;
    if (evenZeros * 2 >= pairs && oddZeros * 4 < evenZeros)
        return true;
    return std::nullopt;
}

} // namespace

IniText DecodeIniText(const QByteArray &file)
{
    IniText text;
    const bool littleEndian = file.startsWith("\xFF\xFE");
    if (littleEndian || file.startsWith("\xFE\xFF")) {
        text.encoding = littleEndian ? IniEncoding::Utf16Le : IniEncoding::Utf16Be;
        // Rounds down: a file of 7 bytes has 2 units after the mark, and the byte at offset 6
        // becomes oddByte. With an even size oddByte stays empty.
        const qsizetype units = (file.size() - 2) / 2;
        text.body = Utf16ToBody(file.constData() + 2, units, !littleEndian);
        text.oddByte = file.mid(2 + 2 * units);
    } else if (file.startsWith(Utf8Bom)) {
        text.encoding = IniEncoding::Utf8Bom;
        text.body = file.mid(3);
    } else if (const std::optional<bool> bigEndian = UnmarkedUtf16Order(file)) {
        // Set before the trial encoding below, which chooses its form by this field.
        text.encoding = *bigEndian ? IniEncoding::Utf16BeNoBom : IniEncoding::Utf16LeNoBom;
        text.body = Utf16ToBody(file.constData(), file.size() / 2, *bigEndian);
        // Only a reading that saves back byte for byte is taken: anything else stays bytes.
        if (EncodeIniText(text) != file) {
            text.encoding = IniEncoding::Bytes;
            text.body = file;
        }
    } else {
        text.body = file;
    }
    return text;
}

QByteArray EncodeIniText(const IniText &text)
{
    switch (text.encoding) {
    case IniEncoding::Bytes:
        return text.body;
    case IniEncoding::Utf8Bom:
        return Utf8Bom + text.body;
    case IniEncoding::Utf16Le:
        // The odd byte goes after the whole body, so text added by an edit lands before it.
        return "\xFF\xFE" + BodyToUtf16(text.body, false) + text.oddByte;
    case IniEncoding::Utf16Be:
        return "\xFE\xFF" + BodyToUtf16(text.body, true) + text.oddByte;
    case IniEncoding::Utf16LeNoBom:
        return BodyToUtf16(text.body, false);
    case IniEncoding::Utf16BeNoBom:
        return BodyToUtf16(text.body, true);
    }
    return text.body;
}
