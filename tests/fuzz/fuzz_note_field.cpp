// Cleans arbitrary text as a flash-card field. What must hold: no crash; the text
// holds no line break, tab or other control character, no blank at either end and
// never two blanks in a row; it is never longer than the field; and a field without
// markup ('<', '&', '[', '{', '}', ':') comes out as its words joined by one blank.
#include "NoteFieldText.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *message)
{
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0xA0 || c.unicode() == 0x2028 || c.unicode() == 0x2029;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString field = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = CleanNoteField(field);

    if (text.size() > field.size())
        Fail("the text is longer than the field");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsBlank(c) && c != u' ')
            Fail("a control character or odd blank is left");
        if (c == u' ' && (i == 0 || i + 1 == text.size() || text[i + 1] == u' '))
            Fail("a blank at an end or two in a row");
    }

    bool markup = false;
    for (const QChar c : field)
        markup = markup || c == u'<' || c == u'&' || c == u'[' || c == u'{' || c == u'}' || c == u':';
    if (!markup) {
        QString words;
        for (const QChar c : field) {
            if (!IsBlank(c))
                words += c;
            else if (!words.isEmpty() && !words.endsWith(u' '))
                words += u' ';
        }
        if (words.endsWith(u' '))
            words.chop(1);
        if (text != words)
            Fail("a field without markup lost or gained characters");
    }
    return 0;
}
