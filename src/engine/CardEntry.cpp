#include "CardEntry.h"

namespace {

// No selection maps to lower case, as Lower does.
bool IsUpperMode(CaseMode caseMode) { return caseMode == CaseMode::Upper; }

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

// No selection shows the first half, then the second alone.
bool ShowsBothHalves(LayoutMode layout)
{
    return layout == LayoutMode::TermThenBoth || layout == LayoutMode::TranslThenBoth;
}
bool SwapsHalves(LayoutMode layout)
{
    return layout == LayoutMode::TranslThenTerm || layout == LayoutMode::TranslThenBoth;
}

} // namespace

CardEntry SplitEntry(const QString &line, LayoutMode layout)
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

CardHalf FirstHalf(LayoutMode layout)
{
    return SwapsHalves(layout) ? CardHalf::Translation : CardHalf::Term;
}

QString ApplyCase(const QString &text, CaseMode caseMode)
{
    if (caseMode == CaseMode::Unchanged)
        return text;
    const bool upper = IsUpperMode(caseMode);
    QString result = text;
    for (QChar &unit : result)
        unit = MapUnit(unit, upper);
    return result;
}

QString FirstCaption(const CardEntry &entry, CaseMode firstCase)
{
    return ApplyCase(entry.First, firstCase);
}

QString SecondCaption(const CardEntry &entry, LayoutMode layout, CaseMode firstCase,
                      CaseMode secondCase)
{
    const QString second = TrimBlanks(ApplyCase(entry.Second, secondCase));
    if (!ShowsBothHalves(layout))
        return second;
    return TrimBlanks(ApplyCase(entry.First, firstCase)) + QLatin1Char('\n') + second;
}
