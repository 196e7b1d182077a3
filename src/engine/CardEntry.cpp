#include "CardEntry.h"

namespace {

bool IsUpperMode(int caseMode) { return caseMode == 1; }

// Maps one code unit to exactly one code unit, so captions keep their length.
// Surrogate halves and mappings that would leave the basic plane stay as they are.
QChar MapUnit(QChar unit, bool upper)
{
    if (unit.isSurrogate())
        return unit;
    const char32_t mapped = upper ? QChar::toUpper(char32_t(unit.unicode()))
                                  : QChar::toLower(char32_t(unit.unicode()));
    return mapped > 0xFFFF ? unit : QChar(char16_t(mapped));
}

bool ShowsBothHalves(int layout) { return layout == 0 || layout == 3; }
bool SwapsHalves(int layout) { return layout == 2 || layout == 3; }

} // namespace

CardEntry SplitEntry(const QString &line, int layout)
{
    const QString trimmed = TrimBlanks(line);
    const qsizetype separator = trimmed.indexOf(QLatin1Char('#'));
    QString left;
    QString right;
    if (separator < 0) {
        right = trimmed;
    } else {
        left = trimmed.left(separator);
        right = trimmed.mid(separator + 1);
    }
    if (SwapsHalves(layout))
        return CardEntry{right, left};
    return CardEntry{left, right};
}

QString ApplyCase(const QString &text, int caseMode)
{
    if (caseMode == 2)
        return text;
    const bool upper = IsUpperMode(caseMode);
    QString result = text;
    for (QChar &unit : result)
        unit = MapUnit(unit, upper);
    return result;
}

QString FirstCaption(const CardEntry &entry, int firstCase)
{
    return ApplyCase(entry.First, firstCase);
}

QString SecondCaption(const CardEntry &entry, int layout, int firstCase, int secondCase)
{
    const QString second = TrimBlanks(ApplyCase(entry.Second, secondCase));
    if (!ShowsBothHalves(layout))
        return second;
    return TrimBlanks(ApplyCase(entry.First, firstCase)) + QLatin1Char('\n') + second;
}
