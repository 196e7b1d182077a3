/*
 * Generates the benchmarks' input in memory and writes it to disk. A fixed number sequence yields
 * word entries, Entries() keeps them in a growing list, and the RTF and plain-text makers turn the
 * first kFileEntries of them into bytes that stay in function statics until the program ends.
 * WriteFiles() stores those bytes under the folder given to SetFolder(), which therefore has to be
 * called first. A missing encoder or a failed write ends the process with status 1.
 */
#include "BenchData.h"

#include <QFile>
#include <QStringEncoder>

#include <cstdio>
#include <cstdlib>

namespace BenchData {
namespace {

QString g_folder;

// A fixed pseudo-random sequence, so every run measures the same text.
class Sequence
{
public:
    // `bound` must not be 0. The low 8 bits of the state are dropped because, modulo 2^32, they
    // repeat soonest: the lowest one merely alternates.
    quint32 Next(quint32 bound)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % bound;
    }

private:
    quint32 m_state = 20240229u;
};

QString Word(Sequence &random)
{
    // а..я without ё; words of 4 to 11 letters.
    const int length = 4 + int(random.Next(8));
    QString word;
    word.reserve(length);
    for (int i = 0; i < length; ++i)
        word.append(QChar(char16_t(0x0430 + random.Next(32))));
    return word;
}

QString Entry(Sequence &random)
{
    // Each draw is a statement of its own: the operands of one long `+` may be evaluated in any
    // order, and the text would then depend on the compiler.
    QString entry = Word(random);
    entry += QLatin1Char('#');
    entry += Word(random);
    if (random.Next(2) == 0) {
        entry += QLatin1Char(' ');
        entry += Word(random);
    }
    return entry;
}

QByteArray Windows1251(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    if (!encoder.isValid()) {
        std::fputs("Qt has no Windows-1251 encoder\n", stderr);
        std::exit(1);
    }
    return encoder(text);
}

QByteArray MakeRtf(bool codePage)
{
    // Entries hold only Cyrillic letters, '#' and spaces, so no backslash or brace needs escaping
    // below.
    QByteArray rtf = codePage
        ? "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}\r\n"
          "\\viewkind4\\uc1\\pard\\f0\\fs20 "
        : "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n"
          "\\uc1\\pard\\f0\\fs20 ";
    static const char hex[] = "0123456789abcdef";
    for (const QString &entry : Entries(kFileEntries)) {
        if (codePage) {
            for (const char byte : Windows1251(entry)) {
                // Where char is signed, 0xE0 (а) is negative and would pass for ASCII without the
                // cast; with it the byte becomes \'e0.
                if (quint8(byte) < 0x80) {
                    rtf += byte;
                } else {
                    rtf += "\\'";
                    rtf += hex[quint8(byte) >> 4];
                    rtf += hex[quint8(byte) & 15];
                }
            }
        } else {
            for (const QChar ch : entry) {
                const char16_t unit = ch.unicode();
                if (unit < 0x80) {
                    rtf += char(unit);
                } else {
                    rtf += "\\u";
                    rtf += QByteArray::number(int(qint16(unit)));
                    rtf += '?';
                }
            }
        }
        rtf += "\\par\r\n";
    }
    rtf += "}\r\n";
    return rtf;
}

QString PlainText()
{
    return Entries(kFileEntries).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

QStringList Entries(int count)
{
    static QStringList entries;
    static Sequence random;
    // The list only grows and the sequence goes on where it stopped, so a later, larger count
    // leaves the earlier entries unchanged.
    while (entries.size() < count)
        entries.append(Entry(random));
    return entries.size() == count ? entries : entries.mid(0, count);
}

const QByteArray &RtfCodePage()
{
    static const QByteArray rtf = MakeRtf(true);
    return rtf;
}

const QByteArray &RtfUnicode()
{
    static const QByteArray rtf = MakeRtf(false);
    return rtf;
}

const QByteArray &TextUtf8()
{
    static const QByteArray text = PlainText().toUtf8();
    return text;
}

const QByteArray &TextWindows1251()
{
    static const QByteArray text = Windows1251(PlainText());
    return text;
}

const QByteArray &SettingsFile()
{
    // BM_SettingsLoad expects TekStr to be 1234; change both together.
    static const QByteArray ini =
        "[TrBars]\r\nTrBars1=5\r\nTrBars2=5\r\nTrBars3=350\r\nTrBars4=90\r\n"
        "[Combos]\r\nComb1=1\r\nComb2=0\r\nComb3=2\r\nComb4=0\r\n"
        "[Fon]\r\nFonCol=12639424\r\nBordCol=32768\r\n"
        "[Font1]\r\nFontCol=-16777208\r\nsize=14\r\nCharSet=1\r\nStyle=1\r\n"
        "[Font2]\r\nFontCol=-16777208\r\nsize=12\r\nCharSet=204\r\nStyle=0\r\n"
        "[Forma]\r\ntop=40\r\nleft=900\r\nX=12\r\nY=7\r\nCheck=0\r\nCheck1=1\r\nLng=2\r\n"
        "[var]\r\nTekStr=1234\r\n";
    return ini;
}

void SetFolder(const QString &folder)
{
    g_folder = folder;
}

QString Folder()
{
    return g_folder;
}

QString PathOf(const char *name)
{
    return g_folder + QLatin1Char('/') + QLatin1String(name);
}

void WriteFiles()
{
    WriteFile(PathOf("words-cp1251.rtf"), RtfCodePage());
    WriteFile(PathOf("words-unicode.rtf"), RtfUnicode());
    WriteFile(PathOf("words-utf8.txt"), TextUtf8());
    WriteFile(PathOf("words-cp1251.txt"), TextWindows1251());
    WriteFile(PathOf("kmnt.ini"), SettingsFile());
}

} // namespace BenchData
