#pragma once

#include <QByteArray>
#include <QStringList>

// True when the bytes start like an RTF document ("{\rtf").
bool LooksLikeRtf(const QByteArray &bytes);

// The paragraph texts of any RTF document, in order. Every \par ends a paragraph;
// text after the last one forms a last paragraph only when it is not empty.
// Malformed or truncated input yields what can be recovered; never throws.
QStringList ReadRtfParagraphs(const QByteArray &rtf);
