#pragma once

#include <QByteArrayView>
#include <QString>

// What a file's bytes are, told by their content and never by the file's name.
enum class ContentKind {
    Rtf,     // an RTF document
    Text,    // plain text in some encoding (or nothing at all)
    Zip,     // a ZIP archive: a flash-card package or another kind of package
    Sqlite,  // an SQLite database
    Other,   // anything else: a document, an image, a program, bytes that are no text
};

struct ContentSniff
{
    ContentKind kind;
    // For Other: what the bytes look like, as it follows "it looks like" ("a PDF
    // document"), or empty for bytes no text encoding explains.
    QString looksLike;
};

// Enough of a file's start for ContentKindOf to tell the kinds apart; text is told
// from binary junk by this much too.
constexpr qsizetype kContentSniffSize = 64 * 1024;

// The kind of the bytes that begin a file (all of it when it is smaller than
// kContentSniffSize).
ContentSniff ContentKindOf(QByteArrayView head);

// The reason, without a final full stop, why a file of this kind is no word list:
// "It is not a word list: it looks like a PDF document".
QString NotAWordListReason(const ContentSniff &sniff);

// Whether text bytes without a byte-order mark are UTF-16, little or big endian: the
// ASCII characters a word list is never without leave their zero bytes all at odd
// or all at even offsets. 0 when not, 1 little endian, 2 big endian.
int Utf16WithoutMark(QByteArrayView bytes);
