#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

// True when the bytes start like an RTF document ("{\rtf").
bool LooksLikeRtf(QByteArrayView bytes);

// The paragraph texts of any RTF document, in order. Every \par ends a paragraph;
// text after the last one forms a last paragraph only when it is not empty.
// Malformed or truncated input yields what can be recovered; never throws.
QStringList ReadRtfParagraphs(QByteArrayView rtf);

// Supplies a document's next bytes; an empty view at the end. The view needs to stay
// valid only until the next call. What it throws passes through the reader.
using RtfChunks = std::function<QByteArrayView()>;

// The same paragraphs joined with '\n' (no '\n' after the last), read from `first`
// and then from each chunk `next` supplies, so that a file need not be in memory
// whole. `first` holds at least the document's first three bytes when it has them.
QString ReadRtfText(QByteArrayView first, const RtfChunks &next = {});
