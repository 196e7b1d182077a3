#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <optional>

// Decodes a plain-text file: a byte-order mark decides first (UTF-8, UTF-16 LE/BE),
// then the zero bytes of UTF-16 without a mark, then valid UTF-8 (also with a few
// stray bytes of a code page, which never split a UTF-8 sequence), else a legacy code
// page: the charset detectors' candidates, the pages of the user's locale and of the
// interface language, weighed by how plausible the text each one gives is.
QString DecodePlainText(const QByteArray &bytes);

// The Unicode encoding DecodePlainText decodes these bytes in, with the size of the
// byte-order mark it skips; none when the bytes are not Unicode text (a code page is
// then chosen for the whole text). Decoded a part at a time with one stateful decoder,
// the bytes after the mark give what DecodePlainText gives, lone UTF-16 surrogates apart.
struct UnicodeText
{
    QStringConverter::Encoding encoding;
    qsizetype markSize;
};
std::optional<UnicodeText> UnicodeTextOf(QByteArrayView bytes);

// Unpaired UTF-16 surrogate halves made the replacement character, as DecodePlainText does.
QString WithoutLoneSurrogates(QString text);

// The legacy code page DecodePlainText picks for bytes that are not UTF-8, as a name
// QStringDecoder knows.
QByteArray ChooseCodePage(QByteArrayView bytes);

// The interface language, whose code pages come after the locale's when the text
// does not tell; Russian until set.
void SetTextInterfaceLanguage(QLocale::Language language);

// Splits text at CR, LF and CR LF.
QStringList SplitLines(const QString &text);
