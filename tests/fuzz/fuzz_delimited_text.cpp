// Reads arbitrary text as a spreadsheet's rows; the first byte picks the separator
// given (none: detected, tab, comma, semicolon). What must hold: no crash, no error
// but the one for an unclosed quote; no line holds a line break. And lines written
// as rows read back as the same lines (a line whose translation is empty reads back
// as the term alone).
#include "DelimitedText.h"
#include "FileFormatError.h"

#include <QString>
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

const QChar kSeparators[] = {QChar(), QChar(u'\t'), QChar(u','), QChar(u';')};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QChar separator = kSeparators[data[0] % 4];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    try {
        for (const QString &line : ReadDelimitedWordLines(text, separator)) {
            if (line.contains(u'\r') || line.contains(u'\n'))
                Fail("a line holds a line break");
        }
    } catch (const FileFormatError &) {
    }

    const QChar written = separator.isNull() ? QChar(u'\t') : separator;
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        line.remove(u'\r');
        if (line.endsWith(u'#') && line.indexOf(u'#') == line.size() - 1)
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.front().startsWith(u'\xFEFF'))
        lines.front().remove(0, 1);
    const QStringList back = ReadDelimitedWordLines(QString::fromUtf8(WriteDelimitedWordLines(lines, written)), written);
    if (back != lines)
        Fail("lines written as rows did not read back the same");
    return 0;
}
