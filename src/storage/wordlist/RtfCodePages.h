#pragma once

#include <QByteArray>
#include <QStringDecoder>

#include <array>
#include <memory>

// The code pages an RTF document may declare (\ansicpg, \cpg, a font's \fcharset),
// and the decoders the reader turns their bytes into text with.
namespace RtfCodePages {

constexpr int kLatin1CodePage = 28591;

// The converter name ICU knows for a Windows code page number; empty for numbers
// that are no code page we read, so hostile input cannot make us try names at will.
QByteArray CodePageName(int codePage);

bool IsMultiByte(int codePage);

// The code page a font's \fcharset stands for; 0 means the document's \ansicpg.
int CharsetCodePage(int charset);

// A decoder for one code page. Single-byte pages are turned into a table once, so
// the common case costs one lookup per byte; multi-byte pages decode byte runs.
struct CodePage
{
    int number = 0;
    bool multiByte = false;
    std::array<char16_t, 256> table{};
    QStringDecoder decoder;
};

// Tab stays; every other control character would break the one-line-per-paragraph
// model of the editor and is dropped (0 in the table).
inline bool IsDroppedControl(char16_t unit)
{
    return unit < 0x20 && unit != u'\t';
}

std::unique_ptr<CodePage> MakeCodePage(int number, QStringDecoder decoder, bool multiByte);

} // namespace RtfCodePages
