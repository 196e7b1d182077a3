/*
 * Leads from the numbers an RTF file uses for its encodings to objects that decode bytes. A font's
 * charset becomes a code page number, the number a converter name, and MakeCodePage wraps the
 * decoder its caller opened under that name. Nothing is cached here; whoever asks keeps the pages.
 */
#include "RtfCodePages.h"

namespace RtfCodePages {

QByteArray CodePageName(int codePage)
{
    switch (codePage) {
    case 932: return "windows-31j"; // keeps the NEC and IBM rows and 0x8160 as U+FF5E
    case 936: case 20936: case 51936: return "GBK";
    case 949: case 51949: return "windows-949"; // plain EUC-KR lacks the extended syllables
    case 950: return "windows-950";
    case 874: return "windows-874";
    case 20932: case 51932: return "EUC-JP";
    case 54936: return "GB18030";
    case 65001: return "UTF-8";
    case 10000: return "macintosh";
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10029: return "x-mac-centraleurroman";
    case 10081: return "x-mac-turkish";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    default: break;
    }
    // The part number is the distance from 28590: 28592 gives ISO-8859-2.
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + QByteArray::number(codePage);
    switch (codePage) {
    case 437: case 737: case 775: case 850: case 852: case 855: case 857: case 858:
    case 860: case 861: case 862: case 863: case 864: case 865: case 866: case 869:
        return "IBM" + QByteArray::number(codePage);
    default:
        return {};
    }
}

// Has to list every multi-byte page CodePageName can name. One left out would be decoded byte by
// byte through a table, which tears its characters apart.
bool IsMultiByte(int codePage)
{
    switch (codePage) {
    case 932: case 936: case 949: case 950: case 20932: case 20936: case 51932:
    case 51936: case 51949: case 54936: case 65001:
        return true;
    default:
        return false;
    }
}

int CharsetCodePage(int charset)
{
    switch (charset) {
    case 2: return kLatin1CodePage; // symbol fonts: the bytes are the glyph numbers
    case 77: return 10000;
    case 78: case 128: return 932;
    case 79: case 129: return 949;
    case 80: case 134: return 936;
    case 81: case 136: return 950;
    case 85: return 10006;
    case 86: return 10081;
    case 88: return 10029;
    case 89: return 10007;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: case 181: return 1255;
    case 178: case 179: case 180: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: case 255: return 437;
    // Covers charset 0 too, so such fonts follow the document's code page.
    default: return 0;
    }
}

// The decoder must belong to the given page, and is taken over.
std::unique_ptr<CodePage> MakeCodePage(int number, QStringDecoder decoder, bool multiByte)
{
    auto page = std::make_unique<CodePage>();
    page->number = number;
    page->multiByte = multiByte;
    if (!multiByte) {
        char all[256];
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString decoded = decoder(QByteArrayView(all, 256));
        for (int b = 0; b < 256; ++b) {
            char16_t unit = 0xFFFD;
            // 256 units for 256 bytes means position and byte agree. Otherwise each byte is
            // decoded alone, and one that does not give exactly one unit becomes U+FFFD.
            if (decoded.size() == 256) {
                unit = decoded.at(b).unicode();
            } else {
                const QString one = decoder(QByteArrayView(all + b, 1));
                if (one.size() == 1)
                    unit = one.at(0).unicode();
            }
            page->table[b] = IsDroppedControl(unit) ? 0 : unit;
        }
    }
    // Moved last, because the table above is built with it.
    page->decoder = std::move(decoder);
    return page;
}

} // namespace RtfCodePages
