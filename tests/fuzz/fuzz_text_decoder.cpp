// Tells what arbitrary bytes are, decodes them as a plain-text word list and splits it
// into lines. What must hold: no crash; bytes holding a zero byte are text only as
// UTF-16 (with a mark or the zero bytes' pattern); bytes that are strict UTF-8 without
// a byte-order mark and not UTF-16 by that pattern decode exactly as UTF-8 (checked
// against a decoder written here); the lines hold no line
// break, and joined with line feeds they give the text with every CR LF and lone CR
// turned into a line feed.
#include "ContentKind.h"
#include "TextDecoder.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::optional<QString> DecodeStrictUtf8(const std::uint8_t *p, std::size_t size)
{
    QString out;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = p[i];
        int length;
        char32_t cp;
        char32_t minimum;
        if (lead < 0x80) {
            out.append(QChar(char16_t(lead)));
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2; cp = lead & 0x1F; minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3; cp = lead & 0x0F; minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4; cp = lead & 0x07; minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + std::size_t(length) > size)
            return std::nullopt;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += std::size_t(length);
    }
    return out;
}

bool StartsWith(const std::uint8_t *data, std::size_t size, const char *prefix, std::size_t length)
{
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

[[noreturn]] void Fail(const char *message)
{
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = DecodePlainText(bytes);

    const bool hasByteOrderMark = StartsWith(data, size, "\xEF\xBB\xBF", 3)
        || StartsWith(data, size, "\xFF\xFE", 2) || StartsWith(data, size, "\xFE\xFF", 2);
    const QByteArrayView head = QByteArrayView(bytes).first(std::min(bytes.size(), kContentSniffSize));
    const bool utf16ByPattern = Utf16WithoutMark(head) != 0;
    if (ContentKindOf(head).kind == ContentKind::Text && head.contains('\0') && !hasByteOrderMark
        && !utf16ByPattern)
        Fail("bytes with a zero byte taken for text other than UTF-16");
    if (!hasByteOrderMark && !utf16ByPattern) {
        if (const auto utf8 = DecodeStrictUtf8(data, size); utf8 && text != *utf8)
            Fail("valid UTF-8 did not decode as UTF-8");
    }

    const QStringList lines = SplitLines(text);
    if (lines.isEmpty())
        Fail("SplitLines gave no line at all");
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            Fail("a line holds a line break");
    }
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (lines.join(QLatin1Char('\n')) != unified)
        Fail("the lines joined again differ from the text");
    return 0;
}
