// Reads arbitrary bytes as RTF, then writes the paragraphs and reads them back. Also
// writes the input taken as UTF-16 lines. What must hold:
// - reading never fails, whatever the bytes;
// - the writer's output is plain ASCII and looks like RTF;
// - reading what was written gives the same lines, except that the writer keeps no
//   control character other than tab (a line is one paragraph), and then a
//   surrogate without its partner cannot survive, so it comes back as U+FFFD.
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// What a line must read back as. The control characters go first: two halves of a
// surrogate pair that only a control character kept apart come back as a pair.
QString Normalised(const QString &line)
{
    QString kept;
    kept.reserve(line.size());
    for (const QChar ch : line) {
        if (ch.unicode() >= 0x20 || ch == QLatin1Char('\t'))
            kept.append(ch);
    }
    QString out;
    out.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QChar ch = kept.at(i);
        if (ch.isHighSurrogate() && i + 1 < kept.size() && kept.at(i + 1).isLowSurrogate()) {
            out.append(ch);
            out.append(kept.at(++i));
            continue;
        }
        out.append(ch.isSurrogate() ? QChar(QChar::ReplacementCharacter) : ch);
    }
    return out;
}

QByteArray Escaped(const QString &line)
{
    QByteArray out;
    for (const QChar ch : line) {
        const char16_t unit = ch.unicode();
        if (unit >= 0x20 && unit < 0x7F)
            out.append(char(unit));
        else
            out.append(QByteArray("\\u{") + QByteArray::number(unit, 16) + '}');
    }
    return out;
}

[[noreturn]] void Fail(const char *what, const QStringList &expected, const QStringList &actual)
{
    std::fprintf(stderr, "%s: expected %lld lines, read %lld\n", what, qlonglong(expected.size()),
                 qlonglong(actual.size()));
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const QByteArray e = i < expected.size() ? Escaped(expected.at(i)) : QByteArray("(none)");
        const QByteArray a = i < actual.size() ? Escaped(actual.at(i)) : QByteArray("(none)");
        if (e != a)
            std::fprintf(stderr, "  line %lld: expected \"%s\", read \"%s\"\n", qlonglong(i),
                         e.constData(), a.constData());
    }
    std::abort();
}

void CheckRoundTrip(const char *what, const QStringList &lines)
{
    const QByteArray rtf = WriteRtfParagraphs(lines);
    for (const char c : rtf) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            std::fprintf(stderr, "%s: the writer produced a byte beyond ASCII\n", what);
            std::abort();
        }
    }
    if (!LooksLikeRtf(rtf)) {
        std::fprintf(stderr, "%s: the writer's output does not look like RTF\n", what);
        std::abort();
    }

    QStringList expected;
    expected.reserve(lines.size());
    for (const QString &line : lines)
        expected.append(Normalised(line));
    const QStringList readBack = ReadRtfParagraphs(rtf);
    if (readBack != expected)
        Fail(what, expected, readBack);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    (void)LooksLikeRtf(bytes);
    const QStringList paragraphs = ReadRtfParagraphs(bytes);
    CheckRoundTrip("paragraphs read from the input", paragraphs);

    // Read in chunks, as a file is, the text must be the same wherever they end.
    const qsizetype chunk = size > 0 ? 1 + data[size - 1] % 16 : 1;
    qsizetype at = std::min<qsizetype>(std::max<qsizetype>(chunk, 3), bytes.size());
    const QString chunked = ReadRtfText(QByteArrayView(bytes).first(at), [&] {
        const QByteArrayView next = QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at));
        at += next.size();
        return next;
    });
    if (chunked != paragraphs.join(QLatin1Char('\n'))) {
        std::fprintf(stderr, "read in chunks of %lld bytes, the text differs\n", qlonglong(chunk));
        std::abort();
    }

    // The same bytes as UTF-16 text, lines split at line feeds; the writer meets
    // control characters, lone surrogates and escapes' specials this way.
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    CheckRoundTrip("the input's UTF-16 lines", text.split(QLatin1Char('\n')));
    return 0;
}
