#include "TextDecoder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringEncoder>

#include <ostream>

namespace {

template <size_t N>
QByteArray Raw(const char (&bytes)[N])
{
    return QByteArray(bytes, qsizetype(N - 1));
}

QByteArray Encode(const char *encoding, const char *utf8)
{
    QStringEncoder encoder(encoding);
    return encoder(QString::fromUtf8(utf8));
}

struct DecodeCase
{
    const char *name;
    QByteArray bytes;
    QString expected;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<DecodeCase> DecodeCases()
{
    const char *longRussian = "съешь же ещё этих мягких\r\nфранцузских булок#eat";
    const char *german = "street#Straße\nbeautiful#schön\ntrouble#Ärger\nprice#5 €\ngirl#Mädchen\n"
                         "over#über\ncheese#Käse\ngreen#grün\nbridge#Brücke";
    return {
        {"Utf8ByteOrderMark", "\xEF\xBB\xBF" + Encode("UTF-8", "cat#кошка\r\n"),
         QString::fromUtf8("cat#кошка\r\n")},
        {"Utf8ByteOrderMarkWinsOverLooks", Raw("\xEF\xBB\xBF" "abc"), "abc"},
        {"Utf16LittleEndianMark", Raw("\xFF\xFE") + Encode("UTF-16LE", "ёж\nx"), QString::fromUtf8("ёж\nx")},
        {"Utf16BigEndianMark", Raw("\xFE\xFF") + Encode("UTF-16BE", "ёж\nx"), QString::fromUtf8("ёж\nx")},
        {"ValidUtf8", Encode("UTF-8", "dog#собака\n日本"), QString::fromUtf8("dog#собака\n日本")},
        {"Ascii", "chat#cat", "chat#cat"},
        {"Windows1251", Encode("windows-1251", "chat#кошка\r\ndog#собака"),
         QString::fromUtf8("chat#кошка\r\ndog#собака")},
        // Too little text for detection, which would take these for Latin or Greek pages.
        {"ShortCyrillicFallsBackTo1251", Encode("windows-1251", "hedgehog#ёж"), QString::fromUtf8("hedgehog#ёж")},
        {"ShortCyrillicNotGreek", Encode("windows-1251", "no#нет"), QString::fromUtf8("no#нет")},
        {"DetectedKoi8r", Encode("KOI8-R", longRussian), QString::fromUtf8(longRussian)},
        {"DetectedIbm866", Encode("IBM866", longRussian), QString::fromUtf8(longRussian)},
        {"DetectedWestern", Encode("windows-1252", german), QString::fromUtf8(german)},
        {"IncompleteUtf8IsNotUtf8", Raw("\xea\xee\xf2\xd0"), QString::fromUtf8("котР")},
        {"NulInUtf8", Raw("a\0b\nc"), QString::fromUtf8("a\0b\nc", 5)},
        {"NulInCodePageText", Raw("\xea\0\xee\r\nz"), QString::fromUtf8("к\0о\r\nz", 8)},
        {"Empty", QByteArray(), QString()},
        // Unpaired surrogate halves are no text; a pair stays.
        {"LoneSurrogatesLittleEndian", Raw("\xFF\xFE" "a\0\x00\xD8" "b\0\x00\xDC" "\x3D\xD8\x00\xDE" "\x00\xD8"),
         QString::fromUtf8("a\uFFFDb\uFFFD\U0001F600\uFFFD")},
        {"LoneSurrogateBigEndian", Raw("\xFE\xFF" "\xDB\xFF" "\0c"), QString::fromUtf8("\uFFFDc")},
        // A big file is judged by a sample of its non-ASCII lines, here all at the end.
        {"DetectedAfterMegabytesOfAscii",
         QByteArray(3 << 20, 'a') + '\n' + Encode("KOI8-R", longRussian),
         QString(3 << 20, u'a') + u'\n' + QString::fromUtf8(longRussian)},
    };
}

class DecodePlainTextTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodePlainTextTest, Decodes)
{
    EXPECT_EQ(DecodePlainText(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Encodings, DecodePlainTextTest, ::testing::ValuesIn(DecodeCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Detection reads every byte it is given; junk must not make a big file slow.
TEST(DecodePlainText, BigFileOfJunkDecodesQuickly)
{
    QByteArray junk(32 << 20, '\0');
    quint32 state = 1;
    for (char &c : junk) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    QElapsedTimer timer;
    timer.start();
    const QString text = DecodePlainText(junk);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(text.size(), junk.size()); // a single-byte page: one unit a byte
}

TEST(SplitLines, BreaksAtCrLfAndCrLf)
{
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n", {"a", ""}},
        {"a\r\n", {"a", ""}},
        {"", {""}},
        {"\r\n\r\n", {"", "", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"\ta b\t", {"\ta b\t"}},
        {QString::fromUtf8("x\0y\nz", 5), {QString::fromUtf8("x\0y", 3), "z"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text.toStdString();
}

} // namespace
