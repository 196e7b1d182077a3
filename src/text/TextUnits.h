#pragma once

// Rules on single characters that the word list, the settings file and the card share.
// Header-only and Qt Core only, so that the engine can use them without the Gui-linked
// libraries.

#include <QByteArray>
#include <QString>

// A blank is a code unit (or byte) up to 32: every control character counts, not only
// what QString::trimmed() calls space.
inline bool IsBlank(QChar unit) { return unit.unicode() <= 32; }
inline bool IsBlank(char byte) { return static_cast<unsigned char>(byte) <= 32; }

namespace TextUnits {

template <typename Text>
Text TrimBlanks(const Text &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace TextUnits

// Removes blanks from both ends.
inline QString TrimBlanks(const QString &text) { return TextUnits::TrimBlanks(text); }
inline QByteArray TrimBlanks(const QByteArray &text) { return TextUnits::TrimBlanks(text); }

// The value of a hexadecimal digit of either case, or -1.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
